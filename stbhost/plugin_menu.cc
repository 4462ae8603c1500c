/*
 * Shows the host's top menu as a modal setup window with three entries. Each entry hides the menu,
 * runs another screen or the Movora plug-in until it returns, then shows the menu again and gives
 * focus back to its list. The plug-in library is opened on first use, and its handle stays in the
 * menu for later choices. keyDown decides whether EXIT closes the menu.
 */
#include "plugin_menu.h"

#include <dlfcn.h>

#include "box.h"
#include "edebug.h"
#include "emessagebox.h"
#include "esetupwindow.h"
#include "file_browser.h"
#include "plugin.h"
#include "shelf_menu.h"

namespace
{
class PluginMenu : public eSetupWindow
{
public:
	PluginMenu(const std::string &movoraLibrary, bool exitLeaves)
		: eSetupWindow(pluginMenuTitle, 4, 400), movoraLibrary_(movoraLibrary), exitLeaves_(exitLeaves)
	{
		valign();
		auto *movora = new eListBoxEntryMenu(&list, "Movora", "Play, copy and burn DVD titles");
		movora->selected.connect(sigc::mem_fun(*this, &PluginMenu::startMovora));
		auto *browser = new eListBoxEntryMenu(&list, "File browser", "Browse the hard disk");
		browser->selected.connect(sigc::mem_fun(*this, &PluginMenu::startBrowser));
		auto *tray = new eListBoxEntryMenu(&list, "Disc tray", "Put a disc of the shelf into the drive");
		tray->selected.connect(sigc::mem_fun(*this, &PluginMenu::startShelf));
	}

	// A receiver's menu has no way out to anything: EXIT stays here.
	int keyDown(int key) override
	{
		// Every key but EXIT, and EXIT when exitLeaves_ is set, goes to eSetupWindow's own
		// handling; otherwise returning 1 marks the key handled and the window stays.
		if (key != KEY_EXIT || exitLeaves_)
			return eSetupWindow::keyDown(key);
		eDebug("[host] EXIT at the top menu: the host ends from its own terminal (Ctrl-C)");
		return 1;
	}

private:
	std::string movoraLibrary_;
	bool exitLeaves_;
	void *movora_ = 0;

	void startMovora()
	{
		// Opens only while no handle is held; a failed open leaves movora_ null, so the next
		// choice tries again.
		if (!movora_)
			movora_ = dlopen(movoraLibrary_.c_str(), RTLD_NOW | RTLD_GLOBAL);
		auto entry = movora_ ? (int (*)(PluginParam *))dlsym(movora_, "plugin_exec") : nullptr;
		if (!entry)
		{
			eFatal("cannot start %s: %s", movoraLibrary_.c_str(), dlerror());
			eMessageBox box("The plug-in cannot be loaded.", pluginMenuTitle, eMessageBox::btOK | eMessageBox::iconError);
			runModal(box);
			return;
		}
		hide();
		// Blocks until the plug-in's plugin_exec returns; it receives no parameter.
		int result = entry(nullptr);
		eDebug("plugin_exec returned %d", result);
		show();
		setFocus(&list);
	}

	void startShelf()
	{
		hide();
		runShelfMenu(kBoxDrive);
		show();
		setFocus(&list);
	}

	void startBrowser()
	{
		hide();
		runFileBrowser("/hdd");
		show();
		setFocus(&list);
	}
};
}

void runPluginMenu(const std::string &movoraLibrary, bool exitLeaves)
{
	PluginMenu menu(movoraLibrary, exitLeaves);
	runModal(menu);
}
