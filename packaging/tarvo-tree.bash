# Completion of tarvo-tree's commands and options in bash: a directory after
# -C, a TOML file (or -) after import.
_tarvo_tree() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i command=
  if [ "$prev" = -C ] || [ "$prev" = --directory ]; then
    COMPREPLY=($(compgen -d -- "$cur"))
    compopt -o filenames 2>/dev/null
    return
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -C | --directory) ((i++)) ;;
      show | check | export | import) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  local options
  case $command in
    "") options="show check export import -C --directory --help --version" ;;
    show) options="--passwords --json" ;;
    check) options="--repair" ;;
    export) options="--no-setup" ;;
    import) options="--force" ;;
  esac
  if [ "$command" = import ] && [[ $cur != -* ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
    return
  fi
  COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _tarvo_tree tarvo-tree
