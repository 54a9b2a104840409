# bash completion for kwcli: its options, the archive kinds of -z, the password file,
# and folders for FOLDERS (after a ';' too, and after the '~' that excludes one).
# Needs nothing but bash itself.

_kwcli() {
    local options="-c -w -e -r -z -j --jobs --matches --sort -0 --null --json --replace
        --backup --read-only --follow-links-out --password-file -h --help --version --"
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The words before this one, with the pieces bash splits off at ';' and '=' joined
    # again, to tell which argument is being written.
    local -a words=()
    local i word glue=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ ($word == ";" || $word == "=") && ${#words[@]} -gt 0 ]]; then
            words[${#words[@]} - 1]+=$word
            glue=1
        elif ((glue)); then
            words[${#words[@]} - 1]+=$word
            glue=0
        else
            words+=("$word")
        fi
    done
    if [[ ($cur == ";" || $cur == "=") && ${#words[@]} -gt 0 ]]; then
        cur=""
        glue=1
    fi
    if ((glue)); then
        # This word goes on from the one before: "--replace=" or "src;".
        prev=${words[${#words[@]} - 1]}
        unset 'words[${#words[@]} - 1]'
    fi

    case $prev in
        --password-file | --password-file=)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -j | --jobs | --jobs= | --replace | --replace=)
            return
            ;;
    esac
    [[ $prev =~ ^-[cwer0]*j$ ]] && return  # a number of workers, bundled: -rj 4
    if [[ $prev =~ ^-[cwer0]*z$ ]]; then
        local done_kinds=""
        [[ $cur == *,* ]] && done_kinds=${cur%,*},
        mapfile -t COMPREPLY < <(compgen -P "$done_kinds" -W "zip rar ace" -- "${cur##*,}")
        return
    fi

    # Which argument this is: FIND, FOLDERS or FILTER.
    local position=0 ended=0 takes_value=0
    for word in "${words[@]}"; do
        if ((takes_value)); then
            takes_value=0
        elif ((!ended)) && [[ $word == "--" ]]; then
            ended=1
        elif ((!ended)) && [[ $word == -?* ]]; then
            [[ $word =~ ^(--jobs|--replace|--password-file|-[cwer0]*[jz])$ ]] && takes_value=1
        else
            position=$((position + 1))
        fi
    done

    if ((!ended)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    if ((position == 1)); then
        # FOLDERS: the part after the last ';', without the '~' that excludes it.
        local head="" part=$cur mark=""
        [[ $cur == *";"* ]] && head=${cur%;*}";" && part=${cur##*;}
        [[ $part == "~"* ]] && mark="~" && part=${part#"~"}
        local folder
        while IFS= read -r folder; do
            COMPREPLY+=("$head$mark$folder/")
        done < <(compgen -d -- "$part")
        compopt -o nospace 2>/dev/null
    fi
}

complete -F _kwcli kwcli
