#pragma once

class QProcess;

// Ends a helper program that takes its requests on standard input (tesselkeys): the end of its
// input asks it to finish, closing what it holds for us (a portal's session); one that has not
// finished within 5 seconds is killed. Nothing for one that does not run.
void EndHelperProcess(QProcess& helper);
