/*
 * Gives the box tests a shared fixture and helpers. SetUp returns the host singletons, device
 * locks, decoder bytes and box folders to a fixed start, with an empty store and journal, before
 * each test. runScript and runMovora install a parsed key script on the host, run a body under it,
 * and collect every step with the screen after it into a RunResult. Other helpers read and write
 * files, the store and the journal, and poll /proc until a process or process group is gone.
 * TearDown removes the key script and unmounts the disc mount point.
 */
#include "harness.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "decoder.h"
#include "devices.h"
#include "econfig.h"
#include "econsole.h"
#include "ewindow.h"
#include "hostapp.h"
#include "journal.h"
#include "keyscript.h"
#include "plugin.h"

namespace
{
// nftw callback. Level 0 is the folder itself, so the folder is kept while everything under it is
// removed. Returning 0 keeps the walk going even when a remove fails.
int removeEntry(const char *path, const struct stat *, int, struct FTW *ftw)
{
	if (ftw->level > 0)
		remove(path);
	return 0;
}

// Removes what a folder holds, staying on its file system (a mounted disc
// is unmounted first, never emptied).
void emptyFolder(const std::string &folder)
{
	// FTW_DEPTH visits contents before their folder, so each folder is already empty when it is
	// removed. FTW_PHYS removes a symlink instead of following it. FTW_MOUNT skips entries on
	// another file system. 16 is the most descriptors nftw keeps open.
	nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// A mount point's device differs from its parent's, so the loop unmounts one stacked mount at a
// time until the two devices match or umount2 fails. MNT_DETACH detaches even a busy mount.
void unmountAll(const std::string &target)
{
	struct stat st, parent;
	while (stat(target.c_str(), &st) == 0 && stat((target + "/..").c_str(), &parent) == 0
		&& st.st_dev != parent.st_dev)
	{
		if (umount2(target.c_str(), MNT_DETACH) < 0)
			break;
	}
}

std::string parentOf(const std::string &path)
{
	size_t slash = path.rfind('/');
	// For example "/hdd/dvd" gives "/hdd", and both "/hdd" and a name with no slash give "/".
	return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// A host step: the key script's step and the screen after it.
void record(RunResult &result, const std::string &step, const std::string &screen)
{
	// steps and screens grow together, so index i pairs step i with the screen after it.
	result.steps.push_back(step);
	result.screens.push_back(screen);
}

std::string readWhole(const std::string &path)
{
	// A missing or unreadable file gives an empty string.
	std::ifstream in(path, std::ios::binary);
	std::stringstream data;
	data << in.rdbuf();
	return data.str();
}

// Changes one key of the store file without journaling it, and reloads.
template <class Change>
void changeStore(Change change)
{
	// Texts and ints live in separate maps, so a key changing kind must be erased from the other
	// map, as storeText and storeInt do.
	std::map<eString, eString> texts;
	std::map<eString, int> ints;
	eConfig::parse(readWhole(kStorePath), texts, ints);
	change(texts, ints);
	std::ofstream(kStorePath, std::ios::binary | std::ios::trunc) << eConfig::serialize(texts, ints);
	// The file is rewritten first so that load sees the change.
	eConfig::getInstance()->load(kStorePath);
}
}

std::string RunResult::screenWith(const std::string &text) const
{
	// Searches from the last screen back, so the latest screen holding the text wins; "" when no
	// screen holds it.
	for (auto it = screens.rbegin(); it != screens.rend(); ++it)
		if (it->find(text) != std::string::npos)
			return *it;
	return "";
}

void BoxTest::SetUp()
{
	HostApp *host = HostApp::getInstance();
	host->setKeyScript(0);
	// Windows a failed test left open.
	std::vector<eWindow *> open = host->windows();
	// Hides the host's windows in the reverse order of its list.
	for (auto it = open.rbegin(); it != open.rend(); ++it)
		(*it)->hide();

	// Locks are counted, each needing its own unlock, so each loop unlocks until islocked turns
	// false.
	while (eRCInput::getInstance()->islocked())
		eRCInput::getInstance()->unlock();
	while (fbClass::getInstance()->islocked())
		fbClass::getInstance()->unlock();
	while (eDBoxLCD::getInstance()->islocked())
		eDBoxLCD::getInstance()->unlock();
	if (Decoder::locked)
		Decoder::locked = 0;
	// Fills current and parms with the same byte pattern, byte i being i*7+1 truncated to a byte:
	// byte 0 is 1, byte 1 is 8, byte 37 is 4.
	for (size_t i = 0; i < sizeof Decoder::current.data; ++i)
		Decoder::current.data[i] = Decoder::parms.data[i] = (unsigned char)(i * 7 + 1);
	eAVSwitch::getInstance()->volume = 10;
	eSystemInfo::getInstance()->setHwType(3);
	eSystemInfo::getInstance()->setHasLCD(1);
	eWindow::globCancel = 0;
	eConsoleAppContainer::shell = "/bin/sh";
	// The watchdog's notifier is restarted only when it exists and has stopped.
	if (eStreamWatchdog::getInstance()->getNotifier() && !eStreamWatchdog::getInstance()->getNotifier()->isRunning())
		eStreamWatchdog::getInstance()->getNotifier()->start();

	// A disc mounted here is detached before the folders are emptied.
	unmountAll("/var/mnt/dvd");
	for (const char *folder : {"/hdd", "/var/tmp", "/var/mnt", "/var/dvd", "/var/bin", "/var/log", "/var/etc",
	                           "/tmp", "/dev/cdroms"})
	{
		makeDirs(folder);
		emptyFolder(folder);
	}
	// The box has it only where an overlay over /usr works.
	if (exists("/usr/dvd"))
		emptyFolder("/usr/dvd");
	// The store and journal files start empty and the store is reloaded from the empty file.
	writeFile(kStorePath, "");
	eConfig::getInstance()->load(kStorePath);
	writeFile(kJournalPath, "");
	Journal::clear();
}

void BoxTest::TearDown()
{
	HostApp::getInstance()->setKeyScript(0);
	unmountAll("/var/mnt/dvd");
}

bool mountedOnDvd()
{
	std::ifstream mounts("/proc/mounts");
	std::string line;
	while (std::getline(mounts, line))
		if (line.find(" /var/mnt/dvd ") != std::string::npos)
			return true;
	return false;
}

std::vector<std::string> linesStarting(const std::vector<std::string> &lines,
                                       const std::vector<std::string> &prefixes, int from, int to)
{
	std::vector<std::string> out;
	// A negative or too large `to` means through the last line, and a negative `from` means the
	// first; the break keeps a line matching several prefixes from being added twice.
	const int end = to < 0 || to > (int)lines.size() ? (int)lines.size() : to;
	for (int i = from < 0 ? 0 : from; i < end; ++i)
		for (const std::string &prefix : prefixes)
			if (lines[i].compare(0, prefix.size(), prefix) == 0)
			{
				out.push_back(lines[i]);
				break;
			}
	return out;
}

std::vector<std::string> runKeyScript(
	const std::vector<std::string> &lines, const std::function<void()> &body,
	const std::function<void(const std::string &step, const std::string &screen)> &onStep)
{
	KeyScript script;
	std::string text, error;
	for (const std::string &line : lines)
		text += line + "\n";
	// A parse error fails the test and is returned as the only error, without running body.
	if (!script.parse(text, &error))
	{
		ADD_FAILURE() << "bad key script: " << error;
		return {error};
	}
	script.onStep = onStep;
	HostApp::getInstance()->setKeyScript(&script);
	// body runs with the script installed; the script is removed before its errors are read, and
	// one that did not reach its end adds an error, so an early stop counts as a failure.
	body();
	HostApp::getInstance()->setKeyScript(0);
	std::vector<std::string> errors = script.errors();
	if (!script.finished())
		errors.push_back("the run ended before the script did");
	return errors;
}

RunResult BoxTest::runScript(const std::vector<std::string> &keys, const std::function<int()> &body)
{
	RunResult result;
	result.errors = runKeyScript(keys, [&] { result.result = body(); },
	                             [&result](const std::string &step, const std::string &screen) {
		                             record(result, step, screen);
	                             });
	// result.result holds body's return value; scriptFailed is true whenever any error was
	// collected.
	result.scriptFailed = !result.errors.empty();
	return result;
}

RunResult BoxTest::runMovora(const std::vector<std::string> &keys)
{
	return runScript(keys, [] { return plugin_exec(nullptr); });
}

std::vector<std::string> BoxTest::journal()
{
	return Journal::fileLines();
}

int BoxTest::journalIndex(const std::string &text, int from)
{
	std::vector<std::string> lines = journal();
	// The journal is reread on every call; no line from `from` on holding the text gives -1.
	for (int i = from < 0 ? 0 : from; i < (int)lines.size(); ++i)
		if (lines[i].find(text) != std::string::npos)
			return i;
	return -1;
}

std::string BoxTest::storeText()
{
	return readFile(kStorePath);
}

void BoxTest::storeText(const char *key, const std::string &value)
{
	changeStore([&](std::map<eString, eString> &texts, std::map<eString, int> &ints) {
		// Erasing the int leaves the key stored only as text; storeInt does the reverse.
		ints.erase(key);
		texts[key] = value;
	});
}

void BoxTest::storeInt(const char *key, int value)
{
	changeStore([&](std::map<eString, eString> &texts, std::map<eString, int> &ints) {
		texts.erase(key);
		ints[key] = value;
	});
}

void BoxTest::writeFile(const std::string &path, const std::string &data, int mode)
{
	// Parent folders are made first; the stream is checked after close so a failed flush is
	// caught, and chmod sets the mode after writing.
	makeDirs(parentOf(path));
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << data;
	out.close();
	if (!out)
		ADD_FAILURE() << "cannot write " << path;
	chmod(path.c_str(), mode);
}

std::string BoxTest::readFile(const std::string &path)
{
	return readWhole(path);
}

void BoxTest::makeDirs(const std::string &path)
{
	// pos starts at 1 to skip the leading slash; each find adds one component, so "/a/b/c" makes
	// "/a", "/a/b", then "/a/b/c" when find returns npos and the loop ends. Folders that exist
	// already are accepted.
	for (size_t pos = 1; pos != std::string::npos;)
	{
		pos = path.find('/', pos + 1);
		std::string at = path.substr(0, pos);
		if (mkdir(at.c_str(), 0755) < 0 && errno != EEXIST)
		{
			ADD_FAILURE() << "cannot make " << at << ": " << strerror(errno);
			return;
		}
	}
}

bool BoxTest::exists(const std::string &path)
{
	struct stat st;
	// lstat, so a dangling or looping link still counts as existing.
	return lstat(path.c_str(), &st) == 0;
}

namespace
{
// Whether a live (not zombie) process that `match` accepts, given its pid
// and process group, is in /proc.
bool anyLiveProcess(const std::function<bool(pid_t pid, pid_t pgrp)> &match)
{
	DIR *proc = opendir("/proc");
	if (!proc)
		return false;
	bool found = false;
	while (dirent *entry = readdir(proc))
	{
		// Entries of /proc that are not numbers give 0 and are skipped.
		const pid_t pid = atoi(entry->d_name);
		if (pid <= 0)
			continue;
		std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
		std::string line;
		std::getline(stat, line);
		// The name in parentheses may hold anything; the fields follow the last ')'.
		const size_t paren = line.rfind(')');
		if (paren == std::string::npos)
			continue;
		std::istringstream rest(line.substr(paren + 1));
		std::string state;
		pid_t ppid = 0, pgrp = 0;
		// The fields after ')' are state, parent pid and process group; states Z and X are taken
		// as not live.
		rest >> state >> ppid >> pgrp;
		if (state != "Z" && state != "X" && match(pid, pgrp))
		{
			found = true;
			break;
		}
	}
	closedir(proc);
	return found;
}

bool waitUntilNone(const std::function<bool(pid_t pid, pid_t pgrp)> &match)
{
	// Polls up to 500 times at 10 ms, about five seconds, and returns false if a match is still
	// alive.
	for (int i = 0; i < 500; ++i)
	{
		if (!anyLiveProcess(match))
			return true;
		usleep(10000);
	}
	return false;
}
}

bool BoxTest::groupEnded(pid_t pgid)
{
	return waitUntilNone([pgid](pid_t, pid_t pgrp) { return pgrp == pgid; });
}

bool BoxTest::processEnded(pid_t pid)
{
	return waitUntilNone([pid](pid_t p, pid_t) { return p == pid; });
}

std::string BoxTest::makeDemoBox(const std::string &dir)
{
	int status = -1;
	std::string out = outputOf("sh " SOURCE_DIR "/scripts/make_demo_box.sh " + dir + " " BUILD_DIR " 2>&1", &status);
	// An empty string means success; otherwise the script's combined output follows the message.
	return status == 0 ? std::string() : "making the demo box failed:\n" + out;
}

std::string BoxTest::shellcheckFindings(const std::string &script)
{
	const std::string file = "/tmp/.shellcheck_job.sh";
	// A script not starting with "#!" gets a /bin/sh line and a trailing newline.
	writeFile(file, script.compare(0, 2, "#!") == 0 ? script : "#!/bin/sh\n" + script + "\n");
	int status = -1;
	// SC1001: the escaping gives a backslash to more bytes than need one
	// (':'), which is harmless.
	std::string found = outputOf("shellcheck --shell=sh --format=gcc --exclude=SC1001 " + file + " 2>&1", &status);
	unlink(file.c_str());
	// Clean means exit 0 and gives ""; a nonzero status with no output is read as shellcheck not
	// having run.
	return status == 0 ? std::string() : found.empty() ? "shellcheck did not run (make deps installs it)" : found;
}

std::string BoxTest::outputOf(const std::string &command, int *status)
{
	std::string out;
	// popen captures stdout only; callers add 2>&1 to get stderr too.
	FILE *p = popen(command.c_str(), "r");
	if (!p)
	{
		if (status)
			*status = -1;
		return out;
	}
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof buf, p)) > 0)
		out.append(buf, n);
	int st = pclose(p);
	if (status)
		*status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
	return out;
}

void BoxTest::installStandin(const char *name, const std::string &path)
{
	std::string source = std::string(SOURCE_DIR "/tests/standins/") + name;
	if (!exists(source))
	{
		ADD_FAILURE() << "no stand-in " << source;
		return;
	}
	writeFile(path, readFile(source), 0755);
}

void BoxTest::makeDvdFolder(const std::string &folder)
{
	// The header of a video manager IFO, padded to one sector.
	std::string ifo = "DVDVIDEO-VMG";
	// The header is padded with zero bytes to 2048.
	ifo.resize(2048, '\0');
	writeFile(folder + "/VIDEO_TS/VIDEO_TS.IFO", ifo);
}

void BoxTest::makeIsoImage(const std::string &path, const std::string &label)
{
	char tmpl[] = "/tmp/iso-tree.XXXXXX";
	if (!mkdtemp(tmpl))
	{
		ADD_FAILURE() << "cannot make a folder for the image: " << strerror(errno);
		return;
	}
	std::string tree = tmpl;
	makeDvdFolder(tree);
	makeDirs(parentOf(path));
	pid_t pid = fork();
	if (pid == 0)
	{
		// The child's stdout and stderr go to /dev/null; 127 is its exit code if exec fails.
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		execlp("genisoimage", "genisoimage", "-quiet", "-V", label.c_str(), "-o", path.c_str(), tree.c_str(),
		       (char *)0);
		_exit(127);
	}
	int status = -1;
	if (pid > 0)
		waitpid(pid, &status, 0);
	// The temporary tree is removed whether or not genisoimage succeeded. A failed fork leaves
	// status -1, which does not read as a normal exit, so it is reported as a failure too.
	nftw(tree.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
	rmdir(tree.c_str());
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		ADD_FAILURE() << "genisoimage failed to make " << path << " (status " << status << ")";
}
