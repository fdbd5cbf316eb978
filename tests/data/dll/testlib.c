/* A small shared library that the tests of script-declared library
   functions load: one function per declaration form and type. */
#include <stdio.h>
#include <string.h>

int pt_add(int a, int b) { return a + b; }

unsigned short pt_echo_word(unsigned short value) { return value; }
unsigned int pt_echo_dword(unsigned int value) { return value; }
int pt_echo_bool(int value) { return value; }

const char* pt_greet(const char* name) {
  static char buffer[256];
  snprintf(buffer, sizeof buffer, "Hello, %s!", name);
  return buffer;
}

const char* pt_null(void) { return NULL; }

/* A void function; pt_stored_sum shows that it ran with its arguments. */
static unsigned int stored_a, stored_b;
void pt_store(unsigned int a, unsigned int b) {
  stored_a = a;
  stored_b = b;
}
unsigned int pt_stored_sum(void) { return stored_a + stored_b; }

/* Untyped forms: every argument is a pointer to its text. */
int pt_length(const char* a, const char* b) { return (int)(strlen(a) + strlen(b)); }

const char* pt_join(const char* a, const char* b) {
  static char buffer[256];
  snprintf(buffer, sizeof buffer, "%s%s", a, b);
  return buffer;
}

/* Writes into the caller's room: as much of "filled" as fits before the
   text's own end; returns the number of bytes written. */
int pt_fill(char* room) {
  static const char text[] = "filled";
  size_t room_size = strlen(room);
  size_t n = room_size < sizeof text - 1 ? room_size : sizeof text - 1;
  memcpy(room, text, n);
  if (n < room_size) room[n] = '\0';
  return (int)n;
}

int pt_six(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
  return (int)(strlen(a) + strlen(b) + strlen(c) + strlen(d) + strlen(e) + strlen(f));
}
