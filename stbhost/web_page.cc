/*
 * Keeps the page's four files in memory, each with its content type, as load reads them from the
 * page directory with the token written into index.html. answer serves them by path with no
 * caching and a strict content security policy; before load, it finds nothing.
 */
#include "web_page.h"

#include <fstream>
#include <sstream>

namespace
{
bool readFile(const std::string &path, std::string *content)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::stringstream all;
	all << in.rdbuf();
	*content = all.str();
	return true;
}
}

bool WebPage::load(const std::string &dir, const std::string &token, std::string *error)
{
	const std::pair<const char *, const char *> page[] = {
		{"index.html", "text/html; charset=utf-8"},
		{"remote.css", "text/css; charset=utf-8"},
		{"remote.js", "text/javascript; charset=utf-8"},
		{"icon.svg", "image/svg+xml"},
	};
	// A file that cannot be read stops the load, keeping the ones read before it.
	for (auto &p : page)
	{
		File file{p.second, {}};
		if (!readFile(dir + "/" + p.first, &file.content))
		{
			*error = "cannot read the page " + dir + "/" + p.first;
			return false;
		}
		files_[p.first] = file;
	}
	// The page's own files need the token too: it goes into their links.
	std::string &html = files_["index.html"].content;
	// Each @TOKEN@, seven characters, becomes the token.
	for (size_t at; (at = html.find("@TOKEN@")) != std::string::npos;)
		html.replace(at, 7, token);
	return true;
}

bool WebPage::answer(const std::string &path, WebAnswer *answer) const
{
	// "/remote.js" is looked up as "remote.js"; names other than the four find nothing.
	auto it = files_.find(path == "/" ? std::string("index.html") : path.substr(1));
	if (path.empty() || path[0] != '/' || it == files_.end())
		return false;
	answer->status = 200;
	answer->type = it->second.type;
	answer->body = it->second.content;
	// Only same-origin scripts, styles, images and media (plus blob: images and media) are
	// allowed, and no page may frame this one.
	answer->headers = {
		{"Cache-Control", "no-store"},
		{"Content-Security-Policy",
		 "default-src 'none'; img-src 'self' blob:; media-src 'self' blob:; style-src 'self'; script-src 'self'; "
		 "connect-src 'self'; frame-ancestors 'none'"},
		{"Referrer-Policy", "no-referrer"},
	};
	if (path == "/")
		answer->logged = true;  // the page being opened is worth a line
	return true;
}
