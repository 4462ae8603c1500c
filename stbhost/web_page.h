#ifndef STBHOST_WEB_PAGE_H
#define STBHOST_WEB_PAGE_H

#include <map>
#include <string>

#include "web_daemon.h"

// The page's own files (index.html, remote.css, remote.js, icon.svg), read
// once at the start, the token written into the page's links.
class WebPage
{
public:
	// False with the reason when a file cannot be read.
	bool load(const std::string &dir, const std::string &token, std::string *error);
	// The file at `path` ("/" is index.html); false for no file of the page.
	bool answer(const std::string &path, WebAnswer *answer) const;

private:
	struct File
	{
		std::string type, content;
	};
	std::map<std::string, File> files_;
};

#endif
