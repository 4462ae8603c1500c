#include "file_browser.h"

#include <dirent.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <elistbox.h>
#include <eservice.h>
#include <eservicefile.h>
#include <ewindow.h>

namespace
{
// The sub-folders of a folder, sorted, without hidden ones.
std::vector<std::string> subFolders(const std::string &folder)
{
	std::vector<std::string> names;
	struct dirent **entries = 0;
	int n = scandir(folder.c_str(), &entries, 0, alphasort);
	for (int i = 0; i < n; i++)
	{
		std::string name = entries[i]->d_name;
		free(entries[i]);
		struct stat info;
		if (name[0] != '.' && stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
			names.push_back(name);
	}
	free(entries);
	return names;
}

std::string joinPath(const std::string &folder, const std::string &name)
{
	return folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
}

// One folder's listing. OK on a folder closes the window with `enter` set,
// so the next listing is built by a fresh window; OK on a reference plays it
// with the browser hidden.
class FileBrowserWindow : public eWindow
{
public:
	explicit FileBrowserWindow(const std::string &folder)
		: eWindow(1), folder_(folder)
	{
		cresize(eSize(560, 400));
		valign();
		setText("File browser");
		list_ = new eListBox<eListBoxEntryText>(this);
		list_->move(ePoint(10, 10));
		list_->resize(eSize(540, 380));
		list_->loadDeco();
		list_->setHelpText(folder);

		folders_ = subFolders(folder);
		refs_ = eServiceFileHandler::getInstance()->listFolder(folder);
		// Keys: 1 + index of a folder, or -(1 + index) of a reference.
		for (size_t i = 0; i < folders_.size(); i++)
			new eListBoxEntryText(list_, ("[" + folders_[i] + "]").c_str(), (void *)(intptr_t)(i + 1));
		for (size_t i = 0; i < refs_.size(); i++)
			new eListBoxEntryText(list_, refs_[i].descr.c_str(), (void *)(intptr_t)(-(intptr_t)i - 1));
		CONNECT(list_->selected, SigC::slot(*this, &FileBrowserWindow::chosen));
		setFocus(list_);
	}

	std::string enter;

private:
	std::string folder_;
	std::vector<std::string> folders_;
	std::vector<eServiceReference> refs_;
	eListBox<eListBoxEntryText> *list_;

	void chosen(eListBoxEntryText *row)
	{
		if (!row)
			return;
		intptr_t key = (intptr_t)row->getKey();
		if (key > 0)
		{
			enter = joinPath(folder_, folders_[key - 1]);
			close(0);
			return;
		}
		hide();
		eServiceInterface::getInstance()->play(refs_[-key - 1]);
		show();
		setFocus(list_);
	}
};
}

void runFileBrowser(const std::string &folder)
{
	std::string current = folder;
	while (true)
	{
		FileBrowserWindow window(current);
		runModal(window);
		if (window.enter.empty())
			return;
		current = window.enter;
	}
}
