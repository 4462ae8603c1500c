/*
 * Opens the web page's listening socket and reports the port it got. openListeningSocket resolves
 * ADDR:PORT with getaddrinfo and binds the first result, and boundPort reads the port back, which
 * matters when port 0 let the kernel choose.
 */
#include "listening_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int openListeningSocket(const std::string &host, int port, std::string *error)
{
	addrinfo hints{}, *found = nullptr;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
	std::string service = std::to_string(port);
	int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
	if (gai != 0 || !found)
	{
		*error = "cannot use the address " + host + ": " + gai_strerror(gai);
		return -1;
	}
	int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	int one = 1;
	// SO_REUSEADDR lets a restarted host bind the port again while old connections linger in
	// TIME_WAIT.
	if (fd >= 0)
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
	if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 128) != 0)
	{
		*error = "cannot listen on " + host + ":" + service + ": " + strerror(errno);
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
	freeaddrinfo(found);
	return fd;
}

int boundPort(int socket)
{
	sockaddr_storage bound{};
	socklen_t length = sizeof bound;
	if (getsockname(socket, (sockaddr *)&bound, &length) != 0)
		return -1;
	// Either family stores the port in network byte order, hence ntohs. Any other family gives -1.
	if (bound.ss_family == AF_INET)
		return ntohs(((sockaddr_in *)&bound)->sin_port);
	if (bound.ss_family == AF_INET6)
		return ntohs(((sockaddr_in6 *)&bound)->sin6_port);
	return -1;
}
