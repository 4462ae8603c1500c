#include "einit.h"

#include <algorithm>
#include <set>

namespace
{
std::list<std::pair<int, eAutoInit *>> &registry()
{
	static std::list<std::pair<int, eAutoInit *>> objects;
	return objects;
}
int current = -1;
// Whether an object runs, so that one added while its level is being
// started is started once.
std::set<eAutoInit *> &started()
{
	static std::set<eAutoInit *> objects;
	return objects;
}

bool registered(eAutoInit *obj)
{
	for (auto &o : registry())
		if (o.second == obj)
			return true;
	return false;
}

void start(eAutoInit *obj)
{
	if (registered(obj) && started().insert(obj).second)
		obj->initNow();
}

void stop(eAutoInit *obj)
{
	if (started().erase(obj))
		obj->closeNow();
}
}

void eInit::add(int runlevel, eAutoInit *obj)
{
	auto &objs = registry();
	// Ordered by level; objects of one level keep the order they came in.
	auto at = std::find_if(objs.begin(), objs.end(),
		[runlevel](const std::pair<int, eAutoInit *> &o) { return o.first > runlevel; });
	objs.insert(at, std::make_pair(runlevel, obj));
	if (runlevel <= current)
		start(obj);
}

void eInit::remove(int runlevel, eAutoInit *obj)
{
	registry().remove(std::make_pair(runlevel, obj));
	started().erase(obj);
}

void eInit::setRunlevel(int runlevel)
{
	while (current < runlevel)
	{
		++current;
		// A snapshot: starting an object may add others.
		auto objs = registry();
		for (auto &o : objs)
			if (o.first == current)
				start(o.second);
	}
	while (current > runlevel)
	{
		auto objs = registry();
		for (auto it = objs.rbegin(); it != objs.rend(); ++it)
			if (it->first == current)
				stop(it->second);
		--current;
	}
}

int eInit::getRunlevel()
{
	return current;
}

const std::list<std::pair<int, eAutoInit *>> &eInit::objects()
{
	return registry();
}
