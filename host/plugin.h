#ifndef HOST_PLUGIN_H
#define HOST_PLUGIN_H

// What the host passes to a plug-in's entry: a chain of name/value pairs.
struct PluginParam
{
	const char *id;
	const char *val;
	PluginParam *next;
};

// A plug-in's one entry, exported unmangled. Runs until the plug-in is left.
extern "C" int plugin_exec(PluginParam *par);

#endif
