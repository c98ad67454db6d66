// A shared library by uchardet's soname that is not uchardet: found where
// the tool looks for uchardet, it lacks what detection calls, and the tool
// is to say which function.

extern "C" __attribute__((visibility("default"))) int not_uchardet() { return 0; }
