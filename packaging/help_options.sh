# help_options PROGRAM: the options that PROGRAM --help lists, one a line: the
# words that start with "-" on its usage line and on the lines that start
# with an option.
help_options() {
  "$1" --help | grep -iE -- '^(usage:|[[:space:]]*-)' |
    grep -oE -- '(^|[^a-zA-Z0-9-])-(-[a-zA-Z0-9][a-zA-Z0-9-]*|[a-zA-Z])\b' | grep -oE -- '-.*' | sort -u
}
