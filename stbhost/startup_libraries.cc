/*
 * Loads shared libraries with dlopen and returns their handles. A folder is read in alphasort
 * order and keeps each name containing ".so"; any other path is opened as given.
 */
#include "startup_libraries.h"

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "edebug.h"

std::vector<void *> loadStartupLibraries(const std::string &folderOrFile)
{
	std::vector<std::string> files;
	struct stat st;
	if (stat(folderOrFile.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
	{
		struct dirent **names = 0;
		int n = scandir(folderOrFile.c_str(), &names, 0, alphasort);
		for (int i = 0; i < n; ++i)
		{
			std::string name = names[i]->d_name;
			free(names[i]);
			if (name.find(".so") != std::string::npos)
				files.push_back(folderOrFile + "/" + name);
		}
		free(names);
	}
	else
		files.push_back(folderOrFile);

	std::vector<void *> handles;
	for (auto &file : files)
	{
		// RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_GLOBAL
		// lets libraries loaded later use this one's symbols.
		void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
		if (!handle)
		{
			eFatal("cannot load start-up library %s: %s", file.c_str(), dlerror());
			continue;
		}
		eDebug("loaded start-up library %s", file.c_str());
		handles.push_back(handle);
	}
	return handles;
}
