# Completion of tarvo-tree's commands and options in bash: a directory after
# -C, a TOML file (or -) after import, a menu directory or an export file after
# diff, merge and merge-file, looked for in the -C directory as tarvo-tree
# looks for them there; find's TEXT and the choices' letters of move and copy
# (FROM, TO) are no files, so nothing is offered for them.
_tarvo_tree() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i command= dir=
  if [ "$prev" = -C ] || [ "$prev" = --directory ]; then
    COMPREPLY=($(compgen -d -- "$cur"))
    compopt -o filenames 2>/dev/null
    return
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -C | --directory)
        ((i++))
        case ${COMP_WORDS[i]} in
          /*) dir=${COMP_WORDS[i]} ;;
          *) dir=${dir:+$dir/}${COMP_WORDS[i]} ;;
        esac
        ;;
      show | check | export | import | diff | merge | merge-file | find | move | copy) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  local options
  case $command in
    "") options="show check export import diff merge merge-file find move copy -C --directory --help --version" ;;
    show) options="--passwords --json" ;;
    check) options="--repair --strict" ;;
    export) options="--no-setup" ;;
    import) options="--force" ;;
    diff) options="--passwords --json" ;;
    merge) options="--dry-run --passwords --ours --theirs" ;;
    merge-file) options="--passwords --ours --theirs" ;;
    find | move | copy) options="" ;;
  esac
  if [[ $command =~ ^(import|diff|merge|merge-file)$ ]] && [[ $cur != -* ]]; then
    if [ -n "$dir" ] && [[ $cur != /* ]]; then
      COMPREPLY=($(compgen -f -- "$dir/$cur"))
      COMPREPLY=("${COMPREPLY[@]#"$dir/"}")
    else
      COMPREPLY=($(compgen -f -- "$cur"))
    fi
    compopt -o filenames 2>/dev/null
    return
  fi
  COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _tarvo_tree tarvo-tree
