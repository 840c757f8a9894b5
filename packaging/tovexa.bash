# bash completion for tovexa                               -*- shell-script -*-
# A new verb or option is one word in the lists below; options that take a
# value say what completes it in _tovexa_value.

_tovexa_verbs="info write format flash convert doctor"

# The options of a verb; without a verb, those of the program itself.
_tovexa_options() {
    case $1 in
        info) echo "--port --all --json" ;;
        write) echo "--port --all --normalize --trim-silence --start --end --fade-in --fade-out" ;;
        format) echo "--port --all --yes" ;;
        flash) echo "--port --all --image" ;;
        convert) echo "-o --normalize --trim-silence --start --end --fade-in --fade-out" ;;
        doctor) echo "" ;;
        *) echo "--version --list-ports" ;;
    esac
    echo "--help"
}

# The verbs whose arguments include a file (FICHIER).
_tovexa_takes_file() {
    case $1 in
        write | convert) return 0 ;;
    esac
    return 1
}

_tovexa_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$1"))
}

# The serial ports a TOVEX can be: USB-serial nodes on Linux, call-out
# nodes on macOS.
_tovexa_ports() {
    local port ports=()
    for port in /dev/ttyUSB* /dev/ttyACM* /dev/ttyCH341USB* /dev/cu.*; do
        [ -e "$port" ] && ports+=("$port")
    done
    COMPREPLY=($(compgen -W "${ports[*]}" -- "$1"))
}

# Completes the value of an option and succeeds, or fails when the option
# takes no value.
_tovexa_value() {
    case $1 in
        --port) _tovexa_ports "$2" ;;
        --image)
            local IFS=$'\n'
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$2") $(compgen -f -X '!*.[hH][eE][xX]' -- "$2"))
            ;;
        -o) _tovexa_files "$2" ;;
        # Times: nothing to offer, but the next word is the value, not a file.
        --start | --end | --fade-in | --fade-out) ;;
        *) return 1 ;;
    esac
    return 0
}

_tovexa() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} verb=
    COMPREPLY=()
    # "--port=VALUE" reaches us as three words: --port, =, VALUE.
    if [ "$cur" = "=" ]; then
        cur=
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    _tovexa_value "$prev" "$cur" && return

    if [ "$COMP_CWORD" -gt 1 ]; then
        verb=${COMP_WORDS[1]}
    fi
    case $cur in
        -*) COMPREPLY=($(compgen -W "$(_tovexa_options "$verb")" -- "$cur")) ;;
        *)
            if [ "$COMP_CWORD" -eq 1 ]; then
                COMPREPLY=($(compgen -W "$_tovexa_verbs" -- "$cur"))
            elif _tovexa_takes_file "$verb"; then
                _tovexa_files "$cur"
            fi
            ;;
    esac
}

complete -F _tovexa tovexa
