#ifndef HOST_SIGC_COMPAT_H
#define HOST_SIGC_COMPAT_H

// The spelling the plug-ins are written in (SigC::Object, SigC::slot,
// SigC::SignalN), on top of libsigc++ 2. A slot bound to an object that
// derives from SigC::Object is disconnected when that object dies.

#include <sigc++/sigc++.h>

namespace SigC
{

struct ObjectBase : public virtual sigc::trackable
{
	virtual ~ObjectBase() = default;
};

struct Object : public virtual ObjectBase
{
};

template <class R> using Signal0 = sigc::signal<R>;
template <class R, class A1> using Signal1 = sigc::signal<R, A1>;
template <class R, class A1, class A2> using Signal2 = sigc::signal<R, A1, A2>;
template <class R, class A1, class A2, class A3> using Signal3 = sigc::signal<R, A1, A2, A3>;

// A slot that calls obj->method; it dies with obj.
template <class T, class M>
auto slot(T &obj, M method) { return sigc::mem_fun(obj, method); }
template <class T, class M>
auto slot(T *obj, M method) { return sigc::mem_fun(*obj, method); }

} // namespace SigC

#define CONNECT(signal, slot) (signal).connect(slot)

#endif
