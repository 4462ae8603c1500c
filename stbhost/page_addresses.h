#ifndef STBHOST_PAGE_ADDRESSES_H
#define STBHOST_PAGE_ADDRESSES_H

#include <string>
#include <vector>

// Where a phone or another PC of the home opens the page: with --web on an
// address that serves more than loopback (0.0.0.0, ::), each address of
// the PC's interfaces. Read before the box is entered, whose network has a
// loopback alone.

// An address of one of the PC's interfaces, as text (IPv6 without brackets).
struct InterfaceAddress
{
	std::string ip;
	bool ipv6 = false;
	bool loopback = false;
};

// The PC's interface addresses now (getifaddrs): those of interfaces that
// are up. IPv6 link-local addresses (fe80::/10) are left out: one is
// opened only with its interface's name (%eth0), which a browser's
// address bar does not take.
std::vector<InterfaceAddress> interfaceAddresses();

// The addresses the page answers on when served on `bound` (--web's
// address): 0.0.0.0 every IPv4 one, :: every one (a dual-stack socket),
// any other address itself alone. Loopback ones first, in the order given.
std::vector<InterfaceAddress> pageAddresses(const std::string &bound, const std::vector<InterfaceAddress> &interfaces);

// http://IP:PORT/?token=TOKEN, an IPv6 address in brackets.
std::string pageAddress(const InterfaceAddress &address, int port, const std::string &token);

#endif
