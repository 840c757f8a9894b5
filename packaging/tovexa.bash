# bash completion for tovexa                               -*- shell-script -*-
# A new verb or option is one word in the lists below; options that take a
# value say what completes it in _tovexa_value.
#
# Every list of names is read from compgen line by line: an unquoted
# $(compgen …) would split names at spaces and glob them again, so that
# "alarm [v2].wav" could turn into "alarm 2.wav", and print errors under
# failglob.

_tovexa_verbs="info write format flash convert doctor"

# The options of a verb; without a verb, those of the program itself.
_tovexa_options() {
    case $1 in
        info) echo "--port --all --json --trace" ;;
        write) echo "--port --all --normalize --trim-silence --start --end --fade-in --fade-out --trace" ;;
        format) echo "--port --all --yes --trace" ;;
        flash) echo "--port --all --image --trace" ;;
        convert) echo "-o --normalize --trim-silence --start --end --fade-in --fade-out" ;;
        doctor) echo "--trace" ;;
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

# Adds to COMPREPLY the names that one compgen call prints, one a line.
_tovexa_add() {
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen "$@" 2>/dev/null)
}

# The word as the shell will read it: an opening quote and backslashes taken
# away, never evaluated.
_tovexa_dequote() {
    local word=$1 plain= i
    case $word in
        \'*)
            printf '%s' "${word:1}"
            return
            ;;
        \"*) word=${word:1} ;;
    esac
    for ((i = 0; i < ${#word}; i++)); do
        if [ "${word:i:1}" = "\\" ] && [ $((i + 1)) -lt ${#word} ]; then
            i=$((i + 1))
        fi
        plain+=${word:i:1}
    done
    printf '%s' "$plain"
}

# Files whose names start with the word; with "--hex", folders and the files
# whose names end in ".hex". Names holding a colon are offered whole: bash,
# which breaks words at colons, would otherwise write the part before the
# colon twice.
_tovexa_files() {
    local word
    word=$(_tovexa_dequote "$1")
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    if [ "${2-}" = --hex ]; then
        _tovexa_add -d -- "$word"
        _tovexa_add -f -X '!*.[hH][eE][xX]' -- "$word"
    else
        _tovexa_add -f -- "$word"
    fi
    if declare -F __ltrim_colon_completions >/dev/null; then
        __ltrim_colon_completions "$word"
    fi
}

# The serial ports a TOVEX can be: USB-serial nodes on Linux, call-out
# nodes on macOS.
_tovexa_ports() {
    local pattern port
    COMPREPLY=()
    for pattern in '/dev/ttyUSB*' '/dev/ttyACM*' '/dev/ttyCH341USB*' '/dev/cu.*'; do
        while IFS= read -r port; do
            [[ $port == "$1"* ]] && COMPREPLY+=("$port")
        done < <(compgen -G "$pattern" 2>/dev/null)
    done
}

# Completes the value of an option and succeeds, or fails when the option
# takes no value.
_tovexa_value() {
    case $1 in
        --port) _tovexa_ports "$2" ;;
        --image) _tovexa_files "$2" --hex ;;
        -o | --trace) _tovexa_files "$2" ;;
        # Times: nothing to offer, but the next word is the value, not a file.
        --start | --end | --fade-in | --fade-out) ;;
        *) return 1 ;;
    esac
    return 0
}

# cur, prev, words and cword of the caller, with names that hold a colon
# kept whole when bash-completion is there to join them.
_tovexa_words() {
    if declare -F _get_comp_words_by_ref >/dev/null; then
        _get_comp_words_by_ref -n : cur prev words cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi
}

_tovexa() {
    local cur prev words cword verb= i
    _tovexa_words
    COMPREPLY=()
    # "--port=VALUE" reaches us as three words: --port, =, VALUE.
    if [ "$cur" = "=" ]; then
        cur=
    elif [ "$prev" = "=" ] && [ "$cword" -ge 2 ]; then
        prev=${words[cword - 2]}
    fi
    _tovexa_value "$prev" "$cur" && return

    if [ "$cword" -gt 1 ]; then
        verb=${words[1]}
    fi
    # After "--" every word is a name, even one that starts with a dash.
    for ((i = 2; i < cword; i++)); do
        if [ "${words[i]}" = "--" ]; then
            _tovexa_takes_file "$verb" && _tovexa_files "$cur"
            return
        fi
    done
    case $cur in
        -*) _tovexa_add -W "$(_tovexa_options "$verb")" -- "$cur" ;;
        *)
            if [ "$cword" -eq 1 ]; then
                _tovexa_add -W "$_tovexa_verbs" -- "$cur"
            elif _tovexa_takes_file "$verb"; then
                _tovexa_files "$cur"
            fi
            ;;
    esac
}

complete -F _tovexa tovexa
