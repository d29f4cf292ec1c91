/* tokens.h: the token codes tally.l returns. */
enum token { END = 0, WORD, NUMBER, OTHER };
