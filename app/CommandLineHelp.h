#pragma once

#include <QString>

// What tesselbox prints for its help and version switches, on standard output, instead of
// starting: the usage with every switch (as dist/man/tesselbox.1.scd describes them), and the
// program's name and version.
namespace CommandLineHelp {

QString Usage();
QString Version();

} // namespace CommandLineHelp
