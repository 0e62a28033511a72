// The book's global state. Kept apart from the probe and the builder so that
// a program using the book flag links without their code.
#include "book/book.h"

bool book_enabled = true;
uint32_t book_rand_state = 0;
BookEntry *book_table = nullptr;
uint32_t book_collisions = 0;
