#!/bin/sh
# Builds the locales the end-to-end tests select with LOCPATH, into the
# folder given as $1, from the locale sources of the C library; further
# arguments go to localedef (--big-endian for a big-endian target, whose C
# library reads locale files in its own byte order):
#   ja_JP.EUC-JP, ja_JP.UTF-8  Japanese, in both character sets
#   de_DE.UTF-8                a comma as decimal separator
#   en_US                      the character-type fallback of the C locale
#   no_codeset                 a character set the converter does not know
set -e
out=$1
shift
localedef_options="$*"
mkdir -p "$out"
make_locale() {
  # localedef exits non-zero for mere warnings; the result is what counts.
  # shellcheck disable=SC2086 # the options are words of their own
  localedef $localedef_options -i "$1" -f "$2" "$out/$3" >/dev/null 2>&1 ||
    true
  [ -f "$out/$3/LC_CTYPE" ] || {
    echo "cannot build locale $3 from the C library's locale sources" \
         "in /usr/share/i18n: is the Debian package locales installed?" >&2
    exit 1
  }
}
make_locale ja_JP EUC-JP ja_JP.EUC-JP
make_locale ja_JP UTF-8 ja_JP.UTF-8
make_locale de_DE UTF-8 de_DE.UTF-8
make_locale en_US ISO-8859-1 en_US
charmap_dir=/usr/share/i18n/charmaps
gzip -dc "$charmap_dir/ANSI_X3.4-1968.gz" |
  sed 's/^<code_set_name> .*/<code_set_name> NO-SUCH-CODESET/' \
  > "$out/no_codeset.charmap"
make_locale C "$out/no_codeset.charmap" no_codeset
touch "$out/.stamp"
