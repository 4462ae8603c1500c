/*
 * Lists the PC's usable interface addresses, picks those a socket bound to a given address answers
 * on, and turns one of them into a page URL. interfaceAddresses reads the live list once;
 * pageAddresses only filters and orders whatever list it is handed, so a fixed list can stand in
 * for it; pageAddress only formats.
 */
#include "page_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::vector<InterfaceAddress> interfaceAddresses()
{
	std::vector<InterfaceAddress> found;
	struct ifaddrs *list = 0;
	if (getifaddrs(&list) < 0)
		return found;
	// Entries without an address, on interfaces that are down, or of any family but IPv4 and IPv6
	// are skipped.
	for (struct ifaddrs *i = list; i; i = i->ifa_next)
	{
		if (!i->ifa_addr || !(i->ifa_flags & IFF_UP))
			continue;
		char text[INET6_ADDRSTRLEN];
		InterfaceAddress a;
		a.loopback = i->ifa_flags & IFF_LOOPBACK;
		if (i->ifa_addr->sa_family == AF_INET)
		{
			if (!inet_ntop(AF_INET, &((sockaddr_in *)i->ifa_addr)->sin_addr, text, sizeof text))
				continue;
		}
		else if (i->ifa_addr->sa_family == AF_INET6)
		{
			const in6_addr &six = ((sockaddr_in6 *)i->ifa_addr)->sin6_addr;
			if (IN6_IS_ADDR_LINKLOCAL(&six) || !inet_ntop(AF_INET6, &six, text, sizeof text))
				continue;
			a.ipv6 = true;
		}
		else
			continue;
		a.ip = text;
		found.push_back(a);
	}
	// Freed only after each address's text has been copied into its std::string.
	freeifaddrs(list);
	return found;
}

std::vector<InterfaceAddress> pageAddresses(const std::string &bound, const std::vector<InterfaceAddress> &interfaces)
{
	bool any4 = bound == "0.0.0.0", any6 = bound == "::";
	std::vector<InterfaceAddress> loopback, others;
	for (const InterfaceAddress &a : interfaces)
	{
		bool served = any6 || (any4 && !a.ipv6) || (!any4 && !any6 && a.ip == bound);
		if (!served)
			continue;
		// An address listed twice, say on two interfaces, is kept once, where it first appeared.
		bool seen = false;
		for (auto *list : {&loopback, &others})
			for (const InterfaceAddress &s : *list)
				seen = seen || s.ip == a.ip;
		if (!seen)
			(a.loopback ? loopback : others).push_back(a);
	}
	// Loopback addresses come first, then the rest, each group in input order.
	loopback.insert(loopback.end(), others.begin(), others.end());
	return loopback;
}

std::string pageAddress(const InterfaceAddress &address, int port, const std::string &token)
{
	// Brackets keep the port's colon apart from the colons of an IPv6 address.
	std::string host = address.ipv6 ? "[" + address.ip + "]" : address.ip;
	return "http://" + host + ":" + std::to_string(port) + "/?token=" + token;
}
