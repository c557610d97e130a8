#pragma once
// linkpeer's second role: the filter plug-in's end of the link against the real program in
// server mode (the scenarios and the report are described in PluginDouble.cpp).

// argv[1] is "plugin"; answers the process's exit status.
int RunPluginDouble(int argc, char** argv);
