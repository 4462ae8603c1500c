#ifndef STBHOST_LISTENING_SOCKET_H
#define STBHOST_LISTENING_SOCKET_H

#include <string>

// The web page's listening socket, bound and listening on ADDR:PORT (port
// 0: any free one), close-on-exec and not blocking; -1 with the reason. A
// socket keeps the network it was made in, so the host program opens it
// before it enters the box: the page is served on the PC's addresses even
// where the box's programs have a network (a loopback) of their own.
int openListeningSocket(const std::string &host, int port, std::string *error);

// The port a listening socket is bound to, or -1.
int boundPort(int socket);

#endif
