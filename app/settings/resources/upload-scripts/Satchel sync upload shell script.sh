#!/bin/sh
# Upload script of a Quorval index archive. The indexer runs it after each archive with:
#   $1 the archive folder (ending in "/")   $2 the archive's file name   $3 the catalogue's name
#   $4 server   $5 user   $6 (empty)   $7 port   $8 the path on the server
# and the password, if any, in the environment variable QUORVAL_ARCHIVE_PASSWORD (never on a
# command line). What it prints goes to UploadScript.log in the index; a status other than 0
# marks the upload failed.
#
# As written it copies both files with scp, which needs an SSH key installed for the user on
# the server (ssh-copy-id), so that no password is asked. Change it to suit your server.
set -eu

folder=$1
archive=$2
catalogue=$3
server=$4
user=$5
port=${7:-22}
remote=${8:-.}

if [ -z "$server" ]; then
  echo "No server is set in the index's archive settings." >&2
  exit 1
fi
target=$server
[ -n "$user" ] && target="$user@$server"

scp -B -P "$port" "$folder$archive" "$folder$catalogue" "$target:$remote/"
echo "Uploaded $archive and $catalogue to $target:$remote"
