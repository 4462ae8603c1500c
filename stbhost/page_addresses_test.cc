#include "page_addresses.h"

#include <gtest/gtest.h>

namespace
{
// A PC with a loopback, a wired and a wireless card, each with IPv4 and
// IPv6 (the link-local ones are left out where the list is read).
const std::vector<InterfaceAddress> kPc = {
	{"127.0.0.1", false, true}, {"192.168.1.20", false, false}, {"::1", true, true},
	{"2001:db8::20", true, false}, {"10.0.0.7", false, false}, {"192.168.1.20", false, false},
};

std::vector<std::string> ipsOf(const std::vector<InterfaceAddress> &list)
{
	std::vector<std::string> ips;
	for (auto &a : list)
		ips.push_back(a.ip);
	return ips;
}

TEST(PageAddresses, EachAddressTheBoundSocketServesLoopbackFirstOnce)
{
	struct Case
	{
		const char *bound;
		std::vector<std::string> served;
	} cases[] = {
		{"0.0.0.0", {"127.0.0.1", "192.168.1.20", "10.0.0.7"}},
		{"::", {"127.0.0.1", "::1", "192.168.1.20", "2001:db8::20", "10.0.0.7"}},
		{"192.168.1.20", {"192.168.1.20"}},
		{"127.0.0.1", {"127.0.0.1"}},
		{"172.16.0.1", {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.bound);
		EXPECT_EQ(ipsOf(pageAddresses(c.bound, kPc)), c.served);
	}
}

TEST(PageAddresses, AnIpv6AddressIsInBrackets)
{
	EXPECT_EQ(pageAddress({"192.168.1.20", false, false}, 8080, "tok"), "http://192.168.1.20:8080/?token=tok");
	EXPECT_EQ(pageAddress({"2001:db8::20", true, false}, 8080, "tok"), "http://[2001:db8::20]:8080/?token=tok");
}

// The PC's own list has no link-local IPv6 address, which needs its
// interface's name to be opened.
TEST(PageAddresses, ThePcsListHoldsNoLinkLocalAddress)
{
	for (const InterfaceAddress &a : interfaceAddresses())
		EXPECT_NE(a.ip.compare(0, 4, "fe80"), 0) << a.ip;
}
}
