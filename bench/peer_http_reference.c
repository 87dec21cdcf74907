// The reference of peer_http_bench: a minimal HTTP/1.1 server on epoll, as small as such a server
// gets, on one thread or on as many as asked (as many as the server it is compared with). The first
// thread holds the listener and gives each new connection to the thread that serves the fewest at
// that moment (the first of those that serve equally few), where it stays until it closes. It listens on 127.0.0.1 (port 0: the system picks one, printed as a line on
// standard output), keeps connections alive, reads each request head up to its blank line (bodies
// are not expected), and answers GET /v1/ready that carries the bearer token given as its argument
// with the body given as its second argument; anything else gets 401. Requests pipelined in one
// read are answered in order.
//
//   peer_http_reference <token> <body> [threads=1]

#define _GNU_SOURCE  // memmem, accept4
#include <arpa/inet.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#define MAX_EVENTS 256
#define BUFFER_SIZE 16384

#define MAX_THREADS 64

struct connection {
  int fd;
  int thread;  // the thread that serves it
  size_t used;
  char buffer[BUFFER_SIZE];
};

static char ok_answer[1024];
static size_t ok_length;
#define DENIED_BODY "{\"ok\":false,\"error\":\"Unauthorized.\"}"
static char denied_answer[256];
static size_t denied_length;
static char token_line[512];

static int answer_heads(struct connection* c);

static int thread_count = 1;
static int epoll_fds[MAX_THREADS];
static atomic_int served[MAX_THREADS];  // connections each thread serves
static int listener = -1;

static void drop(int epoll_fd, struct connection* c) {
  epoll_ctl(epoll_fd, EPOLL_CTL_DEL, c->fd, NULL);
  close(c->fd);
  atomic_fetch_sub(&served[c->thread], 1);
  free(c);
}

// On the first thread: every connection waiting goes to the thread that serves the fewest.
static void accept_all(void) {
  const int one = 1;
  for (;;) {
    const int fd = accept4(listener, NULL, NULL, SOCK_NONBLOCK);
    if (fd < 0) break;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int target = 0;
    for (int t = 1; t < thread_count; ++t) {
      if (atomic_load(&served[t]) < atomic_load(&served[target])) target = t;
    }
    struct connection* accepted = calloc(1, sizeof *accepted);
    accepted->fd = fd;
    accepted->thread = target;
    atomic_fetch_add(&served[target], 1);
    struct epoll_event watch = {.events = EPOLLIN, .data.ptr = accepted};
    epoll_ctl(epoll_fds[target], EPOLL_CTL_ADD, fd, &watch);
  }
}

// One thread's loop over its own epoll set.
static void* serve(void* argument) {
  const int epoll_fd = epoll_fds[(int)(intptr_t)argument];
  struct epoll_event events[MAX_EVENTS];
  for (;;) {
    const int count = epoll_wait(epoll_fd, events, MAX_EVENTS, -1);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) exit(1);
    for (int i = 0; i < count; ++i) {
      struct connection* c = events[i].data.ptr;
      if (c == NULL) {
        accept_all();
        continue;
      }
      const ssize_t got = read(c->fd, c->buffer + c->used, BUFFER_SIZE - c->used);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got <= 0) {
        drop(epoll_fd, c);
        continue;
      }
      c->used += (size_t)got;
      if (!answer_heads(c)) drop(epoll_fd, c);
    }
  }
  return NULL;
}

// Answers every whole request head in the buffer; 0 when the connection must close.
static int answer_heads(struct connection* c) {
  char* start = c->buffer;
  char* end = c->buffer + c->used;
  for (;;) {
    char* blank = memmem(start, (size_t)(end - start), "\r\n\r\n", 4);
    if (blank == NULL) break;
    blank[2] = '\0';  // the head, its last line's end kept
    const int ready = strncmp(start, "GET /v1/ready ", 14) == 0 && strstr(start, token_line) != NULL;
    const char* answer = ready ? ok_answer : denied_answer;
    const size_t length = ready ? ok_length : denied_length;
    if (write(c->fd, answer, length) != (ssize_t)length) return 0;  // a full socket buffer: give up
    start = blank + 4;
  }
  c->used = (size_t)(end - start);
  memmove(c->buffer, start, c->used);
  return c->used < BUFFER_SIZE;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: peer_http_reference <token> <body> [threads=1]\n");
    return 2;
  }
  if (argc == 4) thread_count = atoi(argv[3]);
  if (thread_count < 1) thread_count = 1;
  if (thread_count > MAX_THREADS) thread_count = MAX_THREADS;
  snprintf(token_line, sizeof token_line, "\r\nAuthorization: Bearer %s\r\n", argv[1]);
  denied_length = (size_t)snprintf(denied_answer, sizeof denied_answer,
                                   "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: "
                                   "%zu\r\n\r\n%s",
                                   strlen(DENIED_BODY), DENIED_BODY);
  ok_length = (size_t)snprintf(ok_answer, sizeof ok_answer,
                               "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %zu\r\n\r\n%s",
                               strlen(argv[2]), argv[2]);

  listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in address = {0};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 1024) != 0) {
    perror("listen");
    return 1;
  }
  socklen_t size = sizeof address;
  getsockname(listener, (struct sockaddr*)&address, &size);
  printf("%d\n", ntohs(address.sin_port));
  fflush(stdout);

  for (int t = 0; t < thread_count; ++t) epoll_fds[t] = epoll_create1(0);
  struct epoll_event event = {.events = EPOLLIN, .data.ptr = NULL};
  epoll_ctl(epoll_fds[0], EPOLL_CTL_ADD, listener, &event);
  for (int t = 1; t < thread_count; ++t) {
    pthread_t thread;
    pthread_create(&thread, NULL, serve, (void*)(intptr_t)t);
  }
  serve((void*)(intptr_t)0);
  return 0;
}
