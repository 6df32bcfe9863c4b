# bash completion for tamborix: the options, directories after -C, files
# after --import (relative to the directory -C chose, as the program takes
# them), the months after --list.

_tamborix() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local before=${COMP_WORDS[COMP_CWORD - 2]:-}
    # bash splits --directory=DIR at the '=' into three words.
    if [[ $prev == = && $before == --directory ]]; then
        prev=--directory
    elif [[ $cur == = && $prev == --directory ]]; then
        cur=""
        prev=--directory
    fi

    # Where the program will be: each -C applies after the ones before it.
    local i word directory=. importing=0 operands=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $operands == 1 ]]; then continue; fi
        case $word in
            --) operands=1 ;;
            --import) importing=1 ;;
            -C | --directory)
                if ((i + 1 < COMP_CWORD)); then
                    [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
                    ((i + 1 < COMP_CWORD)) && directory=$(_tamborix_within "$directory" "${COMP_WORDS[i + 1]}")
                    ((i++))
                fi
                ;;
            -C?*) directory=$(_tamborix_within "$directory" "${word#-C}") ;;
        esac
    done

    case $prev in
        -C | --directory)
            if [[ $operands == 0 ]]; then
                _tamborix_names "$directory" -d "$cur"
                return
            fi
            ;;
        --list)
            if [[ $operands == 0 && $cur != -* ]]; then
                COMPREPLY=($(compgen -W '01 02 03 04 05 06 07 08 09 10 11 12' -- "$cur"))
                return
            fi
            ;;
        --upcoming)
            if [[ $operands == 0 && $cur != -* ]]; then
                COMPREPLY=($(compgen -W '7 14 30 365' -- "$cur"))
                return
            fi
            ;;
    esac

    if [[ $operands == 0 && $cur == -C?* ]]; then
        _tamborix_names "$directory" -d "${cur#-C}"
        COMPREPLY=("${COMPREPLY[@]/#/-C}")
        return
    fi
    # Every word that is no option after --import names a file; after --
    # every word does.
    if [[ $operands == 1 || ($importing == 1 && $cur != -?*) ]]; then
        _tamborix_names "$directory" -f "$cur"
        return
    fi
    COMPREPLY=($(compgen -W '--mute --list --upcoming --export-ics --import --dry-run
        -C --directory -h --help -V --version --' -- "$cur"))
}

# The directory DIR names when the program is in BASE; a leading ~ is the
# home directory, as the shell will expand it.
_tamborix_within() {
    local base=$1 dir=$2
    case $dir in
        "~") dir=$HOME ;;
        "~/"*) dir=$HOME/${dir#"~/"} ;;
    esac
    if [[ $dir == /* ]]; then printf '%s' "$dir"; else printf '%s' "$base/$dir"; fi
}

# Names of directories (-d) or of files and directories (-f) in DIR that
# begin with WORD.
_tamborix_names() {
    local directory=$1 kind=$2 word=$3 IFS=$'\n'
    COMPREPLY=($(cd "$directory" 2>/dev/null && compgen "$kind" -- "$word"))
    # Readline quotes the names and marks directories, but looks for them
    # in the shell's own directory: elsewhere they get their slash here.
    compopt -o filenames 2>/dev/null
    if [[ $directory != . ]]; then
        local i
        for i in "${!COMPREPLY[@]}"; do
            [[ -d $directory/${COMPREPLY[i]} ]] && COMPREPLY[i]+=/
        done
    fi
}

complete -F _tamborix tamborix
