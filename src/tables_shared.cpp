// tables_shared.cpp: the table-record helpers that the generated scanner's
// loader has too.
#include "tables_shared.h"

sorn_uint32_t yytbl_calc_total_len(const yytbl_data* tbl)
{
    sorn_uint32_t n = tbl->td_lolen;
    if (tbl->td_hilen > 0)
        n *= tbl->td_hilen;
    if (tbl->td_id == YYTD_ID_TRANSITION)
        n *= 2;
    return n;
}
