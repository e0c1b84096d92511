// The report's code is kiv-admin's own; the tests build it into their program to run it with a
// fixed "now" on their own databases.
#include "tools/kiv-admin/PacketCsv.cpp"
#include "tools/kiv-admin/SpeedReport.cpp"
#include "tools/kiv-admin/SpeedReportFiles.cpp"
