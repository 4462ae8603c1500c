#ifndef STBHOST_PLUGIN_MENU_H
#define STBHOST_PLUGIN_MENU_H

#include <string>

// The title of the host's menu; the key map knows the menu by it.
inline constexpr char pluginMenuTitle[] = "Plugins";

// The host's menu (pluginMenuTitle): "Movora" loads the plug-in (once; it stays
// loaded) and runs its plugin_exec, "File browser" browses /hdd, "Disc
// tray" chooses the virtual writer's disc (shelf_menu.h); each returns to
// the menu. EXIT leaves the menu, and the function returns; without
// `exitLeaves` (the web page, which must not end the host) EXIT does
// nothing there and the menu stays until the process ends.
void runPluginMenu(const std::string &movoraLibrary, bool exitLeaves = true);

#endif
