#pragma once

class QString;

// Overwrites the characters of a text that held a secret, then empties it. A text that shares
// its characters with another copy only lets go of them (that copy's owner wipes it).
void WipeText(QString& text);
