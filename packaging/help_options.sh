# help_options PROGRAM: the options that PROGRAM --help lists, one a line:
# those on its usage line, and those that start a line of its option list
# ("  -h, --help, --version  ..."), not the ones its explanations mention.
help_options() {
  local help
  help=$("$1" --help)
  {
    grep -iE -- '^usage:' <<< "$help"
    grep -oE -- '^[[:space:]]+-[^[:space:],]*(, *-[^[:space:],]*)*' <<< "$help"
  } | grep -oE -- '(^|[^a-zA-Z0-9-])-(-[a-zA-Z0-9][a-zA-Z0-9-]*|[a-zA-Z])\b' | grep -oE -- '-.*' | sort -u
}
