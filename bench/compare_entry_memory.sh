#!/usr/bin/env bash
# Peak resident memory of reading one 1,008 MiB page, alone and four at once,
# from a Zip and a 7z book, and the time of a 7z page past the entry limit read
# after a skipped entry. Usage: compare_entry_memory.sh ENTRY_PEAK_RSS BOOKS_DIR
set -euo pipefail
program=$1 books=$2
printf '%-9s %-8s %-8s %-14s %-7s %s\n' book entry readers peak_rss_mib wall_s result
for book in big.cbz big.cb7 over.cb7; do
  entry=1008MiB
  [[ $book == over.cb7 ]] && entry=1025MiB
  for readers in 1 4; do
    [[ $book == over.cb7 && $readers == 4 ]] && continue
    line=$("$program" "$books/$book" "$readers")
    peak=$(sed -E 's/.*peak_rss_mib=([0-9]+).*/\1/' <<<"$line")
    wall=$(sed -E 's/.*wall_s=([0-9.]+).*/\1/' <<<"$line")
    result=${line##*result=}
    printf '%-9s %-8s %-8s %-14s %-7s %s\n' "$book" "$entry" "$readers" "$peak" "$wall" "$result"
  done
done
