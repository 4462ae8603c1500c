#ifndef HOST_ESERVICE_H
#define HOST_ESERVICE_H

#include <map>

#include "estring.h"
#include "sigc_compat.h"

// A playable entry of the file browser.
struct eServiceReference
{
	int type = -1;          // the id of the handler it belongs to; -1: unset
	int flags = 0;
	int data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
	eString path;
	eString descr;          // what the browser shows
	eString &description() { return descr; }
	bool operator==(const eServiceReference &o) const;
};

class eService;
class eServiceHandler : public SigC::Object
{
protected:
	int id;
public:
	explicit eServiceHandler(int id) : id(id) {}
	int getID() const { return id; }

	// Virtual operations, in slot order. The base versions do nothing and
	// return -1 (or 0 where a pointer is due).
	virtual ~eServiceHandler();
	virtual eService *createService(const eServiceReference &ref);
	virtual int play(const eServiceReference &ref, int workaround = 0);
	virtual int serviceCommand(int cmd);
	virtual int getPMT();
	virtual int setPID(int pid);
	virtual int getSDT();
	virtual int getEIT();
	virtual int setAudioStream(int stream);
	virtual int getState();
	virtual int getAspectRatio();
	virtual int getErrorInfo();
	virtual int stop(int workaround = 0);
	virtual int getPosition(int what);
	virtual int getInfo(int what);
	virtual int enterDirectory(const eServiceReference &dir);
	virtual int leaveDirectory(const eServiceReference &dir);
	virtual int addRef(const eServiceReference &ref);
	virtual int removeRef(const eServiceReference &ref);
};

// Handlers by type id; a reference's operations go to the handler
// registered under its type.
class eServiceInterface
{
public:
	static eServiceInterface *getInstance();
	// Negative when the id is taken or the handler is null.
	int registerHandler(int id, eServiceHandler *handler);
	int unregisterHandler(int id);
	eServiceHandler *getServiceHandler(int id) const;

	// -1 when no handler has the reference's type.
	int play(const eServiceReference &ref);
	int stop();
	int addRef(const eServiceReference &ref);
	int removeRef(const eServiceReference &ref);

private:
	std::map<int, eServiceHandler *> handlers_;
	eServiceHandler *playing_ = 0;
};

#endif
