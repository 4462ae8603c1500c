#ifndef HOST_EINIT_H
#define HOST_EINIT_H

#include <list>
#include <utility>

#include "edebug.h"

// Start-up by runlevels: objects added at a runlevel are started in order
// of their level (initNow) and stopped in reverse (closeNow).
class eAutoInit
{
public:
	eAutoInit(int runlevel, const char *description) : rl(runlevel), description(description) {}
	virtual ~eAutoInit() = default;
	virtual void initNow() = 0;
	virtual void closeNow() = 0;
	int rl;
	const char *description;
};

class eInit
{
public:
	static void add(int runlevel, eAutoInit *obj);
	static void remove(int runlevel, eAutoInit *obj);
	// Starts every object from the current level up to `runlevel`, or stops
	// them down to it. Objects added later at a level already reached are
	// started when they are added.
	static void setRunlevel(int runlevel);
	static int getRunlevel();
	static const std::list<std::pair<int, eAutoInit *>> &objects();
};

// Creates one T when its runlevel is reached and deletes it when it is
// left; registers itself for the life of the object.
template <class T>
class eAutoInitP0 : public eAutoInit
{
public:
	T *t = 0;
	eAutoInitP0(int runlevel, const char *description) : eAutoInit(runlevel, description)
	{
		eInit::add(rl, this);
	}
	~eAutoInitP0() override { eInit::remove(rl, this); }
	void initNow() override
	{
		eDebug("+ (%d) %s", rl, description);
		t = new T();
	}
	void closeNow() override
	{
		eDebug("- (%d) %s", rl, description);
		delete t;
		t = 0;
	}
	operator T *() { return t; }
	T *operator->() { return t; }
};

#endif
