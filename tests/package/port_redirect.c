/* Test-only: lets an installed program, which always connects to its server's
 * fixed port, reach the throw-away test server on its own port. Loaded with
 * LD_PRELOAD; connections to 127.0.0.1:$KALVO_REDIRECT_FROM go to
 * 127.0.0.1:$KALVO_REDIRECT_TO, every other connection is left alone. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

int connect(int fd, const struct sockaddr* address, socklen_t length) {
    static int (*real_connect)(int, const struct sockaddr*, socklen_t);
    if (!real_connect)
        real_connect = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    const char* from = getenv("KALVO_REDIRECT_FROM");
    const char* to = getenv("KALVO_REDIRECT_TO");
    if (from && to && address && address->sa_family == AF_INET &&
        length >= sizeof(struct sockaddr_in)) {
        struct sockaddr_in in;
        memcpy(&in, address, sizeof in);
        if (in.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && ntohs(in.sin_port) == atoi(from)) {
            in.sin_port = htons((unsigned short)atoi(to));
            return real_connect(fd, (const struct sockaddr*)&in, sizeof in);
        }
    }
    return real_connect(fd, address, length);
}
