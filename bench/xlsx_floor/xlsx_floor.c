/* The spreadsheet floor: a bare libxlsxwriter program writing the cells of a
 * workbook the report engine exported, the same cells again: same places,
 * same types (numbers, inline text), same cell formats (number format,
 * bold, horizontal alignment), same column widths, constant-memory mode as
 * the engine uses. The cells are read first (not timed); the time is from
 * the new workbook to the file closed.
 *
 *   unzip -p report.xlsx xl/styles.xml > styles.xml
 *   unzip -p report.xlsx xl/worksheets/sheet1.xml | xlsx_floor styles.xml out.xlsx
 *
 * Prints "<ms> <cells> <numbers> <texts>". Reads the first sheet only. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xlsxwriter.h>

/* One cell as read from the sheet, row and column counted from 0. The text flag decides which of
   number and offset holds the content. */
typedef struct {
    uint32_t row;
    uint16_t col;
    uint16_t xf;
    uint8_t text;
    double number; /* a number cell's value */
    /* An offset and not a pointer, because the pool may move each time it grows. */
    size_t offset; /* a text cell's text in the pool */
} Cell;

/* A cell format. Its position in the xfs array is the number a cell's "s" attribute refers to, so
   the order of the file has to be kept. */
typedef struct {
    int numFmtId;
    int bold;
    int align; /* 0 none, 1 left, 2 center, 3 right */
} Xf;

/* Reads to the end of the stream into a buffer the caller frees. One byte beyond cap is kept for
   the closing zero, which the string searches on the buffer rely on. */
static char* readAll(FILE* f, size_t* size) {
    size_t cap = 1 << 20, n = 0;
    char* buf = malloc(cap + 1);
    size_t got;
    while (buf && (got = fread(buf + n, 1, cap - n, f)) > 0) {
        n += got;
        /* A full buffer has to grow at once: with no room left the next fread would be asked for 0
           bytes, return 0 and end the loop early. */
        if (n == cap) {
            cap *= 2;
            buf = realloc(buf, cap + 1);
        }
    }
    if (!buf) {
        fprintf(stderr, "xlsx_floor: out of memory\n");
        exit(1);
    }
    buf[n] = 0;
    *size = n;
    return buf;
}

/* The value of attribute `name` in the tag starting at `tag` (up to '>'), or NULL. */
static const char* attr(const char* tag, const char* name, size_t* len) {
    /* The value is returned in place, still escaped and without a closing zero, hence the length.
       For width in <col min="3" width="9.7"> it points at 9.7 with length 3. */
    const char* end = strchr(tag, '>');
    size_t nlen = strlen(name);
    for (const char* p = tag; p && p < end; p = strchr(p + 1, ' ')) {
        /* The name has to follow a space and be followed by =", so looking for "s" does not stop
           at a longer name such as "spans". */
        if (strncmp(p + 1, name, nlen) == 0 && p[1 + nlen] == '=' && p[2 + nlen] == '"') {
            const char* v = p + 3 + nlen;
            *len = (size_t)(strchr(v, '"') - v);
            return v;
        }
    }
    return NULL;
}

/* atoi stops at the closing quote, so the value needs no copy. */
static int attrInt(const char* tag, const char* name, int fallback) {
    size_t len;
    const char* v = attr(tag, name, &len);
    return v ? atoi(v) : fallback;
}

/* Appends `s` (len bytes, XML-escaped) to the pool unescaped, with its end. */
static size_t pooled(char** pool, size_t* used, size_t* cap, const char* s, size_t len) {
    /* Unescaping never makes text longer, so len + 1 bytes are enough. The capacity must not start
       at 0, since doubling would then never reach the need. */
    if (*used + len + 1 > *cap) {
        while (*used + len + 1 > *cap) *cap *= 2;
        *pool = realloc(*pool, *cap);
        if (!*pool) exit(1);
    }
    size_t start = *used;
    char* out = *pool + *used;
    for (size_t i = 0; i < len; ++i) {
        if (s[i] == '&') {
            const char* e = s + i;
            char c = 0;
            size_t skip = 0;
            if (!strncmp(e, "&amp;", 5))
                c = '&', skip = 5;
            else if (!strncmp(e, "&lt;", 4))
                c = '<', skip = 4;
            else if (!strncmp(e, "&gt;", 4))
                c = '>', skip = 4;
            else if (!strncmp(e, "&quot;", 6))
                c = '"', skip = 6;
            else if (!strncmp(e, "&apos;", 6))
                c = '\'', skip = 6;
            if (skip) {
                *out++ = c;
                /* One less than the entity's length, as the loop adds the last step. The result is
                   not looked at again, so "&amp;lt;" becomes "&lt;" and not "<". */
                i += skip - 1;
                continue;
            }
        }
        *out++ = s[i];
    }
    *out++ = 0;
    *used = (size_t)(out - *pool);
    return start;
}

/* Letters count in base 26 with A as 1, and both results are then lowered to start at 0: AB12
   gives 1 * 26 + 2 = 28, so column 27, and row 11. */
static void cellPlace(const char* ref, size_t len, uint32_t* row, uint16_t* col) {
    uint32_t c = 0, r = 0;
    size_t i = 0;
    for (; i < len && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
        c = c * 26 + (uint32_t)(ref[i] - 'A' + 1);
    for (; i < len; ++i) r = r * 10 + (uint32_t)(ref[i] - '0');
    *row = r - 1;
    *col = (uint16_t)(c - 1);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xlsx_floor STYLES_XML OUT_XLSX < SHEET_XML\n");
        return 2;
    }
    size_t size;
    FILE* sf = fopen(argv[1], "rb");
    if (!sf) {
        perror(argv[1]);
        return 1;
    }
    char* styles = readAll(sf, &size);
    fclose(sf);

    /* Custom number formats, fonts (bold or not), cell formats. */
    char* codes[512] = {0};
    /* The space in the search text keeps the enclosing <numFmts> tag from matching. */
    for (const char* p = strstr(styles, "<numFmt "); p; p = strstr(p + 1, "<numFmt ")) {
        size_t len;
        const char* code = attr(p, "formatCode", &len);
        int id = attrInt(p, "numFmtId", -1);
        if (code && id >= 0 && id < 512) {
            /* Room for exactly this code and its end, so pooled() has no need to grow it and the
               text starts at s. */
            size_t used = 0, cap = len + 1;
            char* s = malloc(cap);
            pooled(&s, &used, &cap, code, len);
            codes[id] = s;
        }
    }
    int fontBold[256] = {0}, fonts = 0;
    const char* fontsAt = strstr(styles, "<fonts");
    const char* fontsEnd = fontsAt ? strstr(fontsAt, "</fonts>") : NULL;
    for (const char* p = fontsAt ? strstr(fontsAt, "<font>") : NULL;
         p && p < fontsEnd && fonts < 256; p = strstr(p + 1, "<font>")) {
        /* The search for <b/> runs on into later fonts, so a hit counts only before this font's
           own end. */
        const char* end = strstr(p, "</font>");
        const char* b = strstr(p, "<b/>");
        fontBold[fonts++] = b && b < end;
    }
    Xf xfs[1024];
    int xfCount = 0;
    /* A cell's "s" counts within cellXfs. The <xf> entries of cellStyleXfs are a list of their own
       and would shift the numbers if they were taken in. */
    const char* cellXfs = strstr(styles, "<cellXfs");
    const char* cellXfsEnd = cellXfs ? strstr(cellXfs, "</cellXfs>") : NULL;
    for (const char* p = cellXfs ? strstr(cellXfs, "<xf ") : NULL;
         p && p < cellXfsEnd && xfCount < 1024; p = strstr(p + 1, "<xf ")) {
        Xf x = {attrInt(p, "numFmtId", 0), 0, 0};
        int font = attrInt(p, "fontId", 0);
        x.bold = font < fonts ? fontBold[font] : 0;
        const char* next = strstr(p + 1, "<xf ");
        const char* al = strstr(p, "<alignment ");
        /* An <xf> without an alignment would otherwise pick up that of a later one, so the hit has
           to lie before the next <xf> and inside the list. */
        if (al && (!next || al < next) && al < cellXfsEnd) {
            size_t len;
            const char* h = attr(al, "horizontal", &len);
            if (h) x.align = !strncmp(h, "left", len) ? 1 : !strncmp(h, "center", len) ? 2 : 3;
        }
        xfs[xfCount++] = x;
    }

    char* sheet = readAll(stdin, &size);
    size_t cellCap = 1 << 20, cells = 0, poolCap = 1 << 24, poolUsed = 0;
    Cell* cell = malloc(cellCap * sizeof(Cell));
    char* pool = malloc(poolCap);
    double widths[256];
    int widthCount = 0;
    for (const char* p = strstr(sheet, "<col "); p; p = strstr(p + 1, "<col ")) {
        size_t len;
        const char* w = attr(p, "width", &len);
        int min = attrInt(p, "min", 0);
        if (w && min >= 1 && min <= 256) {
            /* The file holds the width with the cell padding added. */
            widths[min - 1] = atof(w) - 5.0 / 7.0;
            if (min > widthCount) widthCount = min;
        }
    }
    long numbers = 0, texts = 0;
    /* p moves on to the end of the text or to the value of each cell, so the next search starts
       behind what has been read. */
    for (const char* p = strstr(sheet, "<c r=\""); p; p = strstr(p, "<c r=\"")) {
        if (cells == cellCap) {
            cellCap *= 2;
            cell = realloc(cell, cellCap * sizeof(Cell));
            if (!cell) return 1;
        }
        Cell c = {0};
        size_t len;
        const char* ref = attr(p, "r", &len);
        cellPlace(ref, len, &c.row, &c.col);
        c.xf = (uint16_t)attrInt(p, "s", 0);
        const char* t = attr(p, "t", &len);
        const char* body = strchr(p, '>') + 1;
        if (t && !strncmp(t, "inlineStr", len)) {
            /* Searching for "<t" and then for '>' also accepts a tag with attributes, such as
               xml:space="preserve". */
            const char* s = strchr(strstr(body, "<t"), '>') + 1;
            const char* se = strstr(s, "</t>");
            c.text = 1;
            c.offset = pooled(&pool, &poolUsed, &poolCap, s, (size_t)(se - s));
            ++texts;
            p = se;
        } else {
            const char* v = strstr(body, "<v>");
            c.number = strtod(v + 3, NULL);
            ++numbers;
            p = v;
        }
        cell[cells++] = c;
    }
    /* Places, numbers and texts have been copied to cell and pool by now, so the sheet's text can
       go before the clock starts. */
    free(sheet);

    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook* workbook = workbook_new_opt(argv[2], &options);
    lxw_worksheet* ws = workbook_add_worksheet(workbook, "Report");
    for (int i = 0; i < widthCount; ++i)
        worksheet_set_column(ws, (lxw_col_t)i, (lxw_col_t)i, widths[i], NULL);
    lxw_format* formats[1024] = {0};
    /* Format 0 is the default one; its entry stays NULL, which the library takes as no format. */
    for (int i = 1; i < xfCount; ++i) {
        lxw_format* f = workbook_add_format(workbook);
        if (xfs[i].bold) format_set_bold(f);
        if (xfs[i].align == 1) format_set_align(f, LXW_ALIGN_LEFT);
        if (xfs[i].align == 2) format_set_align(f, LXW_ALIGN_CENTER);
        if (xfs[i].align == 3) format_set_align(f, LXW_ALIGN_RIGHT);
        /* Custom number formats start at 164 and are set by their code; lower ids are built in and
           set by index, so 14 goes in as index 14. Id 0 is General and needs no call. */
        if (xfs[i].numFmtId >= 164 && xfs[i].numFmtId < 512 && codes[xfs[i].numFmtId])
            format_set_num_format(f, codes[xfs[i].numFmtId]);
        else if (xfs[i].numFmtId > 0)
            format_set_num_format_index(f, (uint8_t)xfs[i].numFmtId);
        formats[i] = f;
    }
    /* In constant-memory mode a row is flushed once a later one begins, so the cells have to go in
       by rising row. The loop keeps the order in which the sheet listed them. */
    for (size_t i = 0; i < cells; ++i) {
        const Cell* c = &cell[i];
        lxw_format* f = c->xf < xfCount ? formats[c->xf] : NULL;
        lxw_error e = c->text ? worksheet_write_string(ws, c->row, c->col, pool + c->offset, f)
                              : worksheet_write_number(ws, c->row, c->col, c->number, f);
        if (e != LXW_NO_ERROR) {
            fprintf(stderr, "xlsx_floor: %s\n", lxw_strerror(e));
            return 1;
        }
    }
    /* Closing assembles the file from the rows written so far and frees the workbook with its
       formats, so it belongs inside the measured time. */
    if (workbook_close(workbook) != LXW_NO_ERROR) return 1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    /* The nanosecond difference may be negative and still adds up: from 1.9 s to 2.1 s is 1000 -
       800 = 200 ms. */
    printf("%.1f %zu %ld %ld\n", (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6,
           cells, numbers, texts);
    return 0;
}
