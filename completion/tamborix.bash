# bash completion for tamborix

_tamborix() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}

    case $prev in
        -C | --directory)
            _tamborix_directories "$cur"
            return
            ;;
        --list)
            # The month is optional: an option may follow instead.
            if [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -W '01 02 03 04 05 06 07 08 09 10 11 12' -- "$cur"))
                return
            fi
            ;;
        --upcoming)
            if [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -W '7 14 30 31 365 366' -- "$cur"))
                return
            fi
            ;;
    esac

    case $cur in
        --directory=*)
            _tamborix_directories "${cur#--directory=}"
            return
            ;;
        -C?*)
            _tamborix_directories "${cur#-C}"
            COMPREPLY=("${COMPREPLY[@]/#/-C}")
            return
            ;;
    esac

    # After --import (or --) every word up to the next option is a file.
    local i importing=0 ended=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --) ended=1 ;;
            --import) importing=1 ;;
            -C | --directory) ((i++)) ;;
            -*) [[ $ended == 1 ]] || importing=0 ;;
        esac
    done
    if [[ $ended == 1 ]] || [[ $importing == 1 && $cur != -* ]]; then
        _tamborix_files "$cur"
        return
    fi

    COMPREPLY=($(compgen -W '--mute --list --upcoming --export-ics --import --dry-run
        -C --directory -h --help -V --version --' -- "$cur"))
}

# Directories, with a slash so that completion can go on inside them.
_tamborix_directories() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$1"))
    compopt -o filenames 2>/dev/null
}

_tamborix_files() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
    compopt -o filenames 2>/dev/null
}

complete -F _tamborix tamborix
