/* The library from C: the decision of a text's charset and the conversion
 * between charsets, for programs in C and the languages that bind it.
 *
 * Every function returns CHARSETRECODE_OK or the error code of what
 * failed, and throws nothing. Where a function takes a
 * `charsetrecode_error** error`, a failure also gives an error object there
 * with the message of that failure (NULL may be passed for none; the
 * object is NULL when even it could not be made), for the caller to free.
 * Handles are the caller's to free, each by its own function; the strings
 * a handle gives belong to it. Every function may be called from several
 * threads at once: they share no state but the library's own, which is
 * safe to share. */
#ifndef CHARSETRECODE_CHARSETRECODE_H
#define CHARSETRECODE_CHARSETRECODE_H

#include <stddef.h>
#include <stdint.h>

#include <CharsetRecode/Export.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum charsetrecode_status {
  CHARSETRECODE_OK = 0,
  CHARSETRECODE_ERROR_ARGUMENT = 1,          /* a NULL where something is needed, an empty charset name */
  CHARSETRECODE_ERROR_IO = 2,                /* a file could not be opened, read or written */
  CHARSETRECODE_ERROR_UNSUPPORTED_CHARSET = 3, /* iconv cannot convert from or to the charset */
  CHARSETRECODE_ERROR_INVALID_INPUT = 4,     /* the input is not text in the charset it is read as */
  CHARSETRECODE_ERROR_UNREPRESENTABLE = 5,   /* a character the target charset has no form for */
  CHARSETRECODE_ERROR_UNDECIDED = 6,         /* no charset reads the input: the decision has no answer, or the
                                                named one reads it as no language while another reads it */
  CHARSETRECODE_ERROR_NO_MEMORY = 7,
  CHARSETRECODE_ERROR_INTERNAL = 8           /* any other failure */
} charsetrecode_status;

/* The message of a code, for a person to read: "no charset reads the
 * input"; never NULL, a static string. */
CHARSETRECODE_EXPORT const char* charsetrecode_status_message(charsetrecode_status status);

/* One failure, with what the library said of it. */
typedef struct charsetrecode_error charsetrecode_error;

CHARSETRECODE_EXPORT charsetrecode_status charsetrecode_error_status(const charsetrecode_error* error);
/* "'ő' (U+0151) at line 3, byte 41 has no form in WINDOWS-1252",
 * "Cannot open 'notes.txt': No such file or directory". */
CHARSETRECODE_EXPORT const char* charsetrecode_error_message(const charsetrecode_error* error);
CHARSETRECODE_EXPORT void charsetrecode_error_free(charsetrecode_error* error);

/* The library's version: "1.0.0". */
CHARSETRECODE_EXPORT const char* charsetrecode_version(void);

/* A decision of the charset to read a text as, with what it was made
 * from: a byte-order mark, an empty input, or the content weighed by
 * language models. No answer is no failure: the decision says why. */
typedef struct charsetrecode_decision charsetrecode_decision;

/* A regular file is looked through whole. */
CHARSETRECODE_EXPORT charsetrecode_status charsetrecode_decide_file(const char* path, charsetrecode_decision** decision,
                                                                    charsetrecode_error** error);
/* What the descriptor reads, from where it stands; the descriptor stays
 * the caller's, open. A regular file is looked through whole and its
 * offset left where it stood; from a pipe or a terminal the head examined
 * is consumed. */
CHARSETRECODE_EXPORT charsetrecode_status charsetrecode_decide_descriptor(int descriptor, charsetrecode_decision** decision,
                                                                          charsetrecode_error** error);
CHARSETRECODE_EXPORT charsetrecode_status charsetrecode_decide_buffer(const void* data, size_t size,
                                                                      charsetrecode_decision** decision,
                                                                      charsetrecode_error** error);

/* The iconv name to read the text as ("KOI8-R", "ASCII" when all of it is
 * ASCII); NULL when there is no answer. */
CHARSETRECODE_EXPORT const char* charsetrecode_decision_charset(const charsetrecode_decision* decision);
/* How it was reached: "mark", "empty input", "content". */
CHARSETRECODE_EXPORT const char* charsetrecode_decision_basis(const charsetrecode_decision* decision);
/* The language the text was read as, by tag ("ru") and by name
 * ("Russian"); NULL when no language model took part. */
CHARSETRECODE_EXPORT const char* charsetrecode_decision_language(const charsetrecode_decision* decision);
CHARSETRECODE_EXPORT const char* charsetrecode_decision_language_name(const charsetrecode_decision* decision);
/* How far the answer's reading led the likeliest reading of other text, in
 * bits of the models' score; without an answer, how far the likeliest led,
 * too little. */
CHARSETRECODE_EXPORT double charsetrecode_decision_margin(const charsetrecode_decision* decision);
/* Why there is no answer ("cannot tell ISO-8859-2 from WINDOWS-1250 (3
 * non-ASCII bytes)"), or what settled an answer where more than the
 * content did; NULL otherwise. */
CHARSETRECODE_EXPORT const char* charsetrecode_decision_reason(const charsetrecode_decision* decision);
/* 1 when there is no answer because the input is binary data. */
CHARSETRECODE_EXPORT int charsetrecode_decision_binary(const charsetrecode_decision* decision);
CHARSETRECODE_EXPORT void charsetrecode_decision_free(charsetrecode_decision* decision);

/* How a conversion writes, as flags to combine. */
enum {
  CHARSETRECODE_MARK = 1,              /* to UTF-8: a byte-order mark first */
  CHARSETRECODE_KEEP_DECLARATIONS = 2, /* to UTF-8: leave the text's own word of its charset as it is */
  CHARSETRECODE_NO_UNICODE_MARK = 4,   /* to UTF-16 or UTF-32: no mark, big-endian */
  CHARSETRECODE_REPLACE = 8,           /* a character the target lacks: iconv's transliteration of it */
  CHARSETRECODE_DROP = 16,             /* a character the target lacks: left out */
  CHARSETRECODE_FORCE = 32             /* `from` as named, even where it reads the text as no language */
};

/* What a conversion did. */
typedef struct charsetrecode_counts {
  uint64_t bytes_read;
  uint64_t bytes_written;
  uint64_t characters_replaced; /* with CHARSETRECODE_REPLACE */
  uint64_t characters_dropped;  /* with CHARSETRECODE_DROP */
} charsetrecode_counts;

/* Converts the file `in` from `from` to `to` into the file `out`, which is
 * created or emptied, by the library's conversion policy, as the tool
 * converts. `from` NULL: the charset it chooses (a byte-order mark, or the
 * decision over all of the content), CHARSETRECODE_ERROR_UNDECIDED when the
 * decision has no answer or the input is binary data. `from` named: a mark
 * or UTF-8 content still says what it is, and a `from` that reads the text
 * as no language while another charset reads it is
 * CHARSETRECODE_ERROR_UNDECIDED, with both named, unless
 * CHARSETRECODE_FORCE. `to` NULL: UTF-8. Any charset iconv
 * converts, and every name the decision answers. `out` may not be `in`.
 * On a failure during the conversion `out` holds the text before the
 * fault. `counts` may be NULL. */
CHARSETRECODE_EXPORT charsetrecode_status charsetrecode_convert_file(const char* in, const char* out, const char* from,
                                                                     const char* to, unsigned flags,
                                                                     charsetrecode_counts* counts,
                                                                     charsetrecode_error** error);

/* The same from bytes in memory to a new buffer: *output (one zero byte
 * after its *output_size bytes, not counted), to free with
 * charsetrecode_free; NULL on failure. */
CHARSETRECODE_EXPORT charsetrecode_status charsetrecode_convert_buffer(const void* data, size_t size, const char* from,
                                                                       const char* to, unsigned flags, char** output,
                                                                       size_t* output_size, charsetrecode_counts* counts,
                                                                       charsetrecode_error** error);

/* Frees a buffer the library gave; NULL does nothing. */
CHARSETRECODE_EXPORT void charsetrecode_free(void* buffer);

#ifdef __cplusplus
}
#endif

#endif /* CHARSETRECODE_CHARSETRECODE_H */
