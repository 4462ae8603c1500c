#include "file_browser.h"

#include <dirent.h>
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
		// Each row's key points at its Row; rows_ is complete before the
		// first pointer is taken.
		for (size_t i = 0; i < folders_.size(); i++)
			rows_.push_back(Row{Row::Folder, i});
		for (size_t i = 0; i < refs_.size(); i++)
			rows_.push_back(Row{Row::Reference, i});
		for (Row &row : rows_)
		{
			std::string text = row.kind == Row::Folder ? "[" + folders_[row.index] + "]"
			                                           : std::string(refs_[row.index].descr.c_str());
			new eListBoxEntryText(list_, text.c_str(), &row);
		}
		CONNECT(list_->selected, SigC::slot(*this, &FileBrowserWindow::chosen));
		setFocus(list_);
	}

	std::string enter;

private:
	// What a row stands for: a sub-folder or a reference, by its index.
	struct Row
	{
		enum Kind { Folder, Reference } kind;
		size_t index;
	};

	std::string folder_;
	std::vector<std::string> folders_;
	std::vector<eServiceReference> refs_;
	std::vector<Row> rows_;
	eListBox<eListBoxEntryText> *list_;

	void chosen(eListBoxEntryText *row)
	{
		if (!row)
			return;
		const Row &chosen = *static_cast<const Row *>(row->getKey());
		if (chosen.kind == Row::Folder)
		{
			enter = joinPath(folder_, folders_[chosen.index]);
			close(0);
			return;
		}
		hide();
		eServiceInterface::getInstance()->play(refs_[chosen.index]);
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
