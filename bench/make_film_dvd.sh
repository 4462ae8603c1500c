#!/bin/sh
# Makes a film-sized DVD-Video folder for the player's bench (make bench
# sets MOVORA_FILM_DVD to it): two minutes of 16:9 720x576 MPEG-2 with fine
# noise at 6.5 Mbit/s, as hard to decode as a real film, two AC-3 audio
# streams and an English subtitle every four seconds. Needs ffmpeg and
# dvdauthor (not needed to build or test); without them it says so and
# fails, and the bench uses the small menu disc instead.
#   sh bench/make_film_dvd.sh DEST
set -e
DEST=${1:?usage: make_film_dvd.sh DEST}
[ -f "$DEST/VIDEO_TS/VIDEO_TS.IFO" ] && exit 0
command -v ffmpeg >/dev/null && command -v dvdauthor >/dev/null && command -v spumux >/dev/null || {
	echo "make_film_dvd: ffmpeg, dvdauthor or spumux missing" >&2
	exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VIDEO_FORMAT=PAL
seconds=120
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t" \
	-f lavfi -i "sine=frequency=440:sample_rate=48000" -f lavfi -i "sine=frequency=880:sample_rate=48000" \
	-t $seconds -map 0:v -map 1:a -map 2:a -aspect 16:9 -target pal-dvd -b:v 6500k -maxrate 8000k "$work/film.mpg"
ffmpeg -loglevel error -f lavfi -i "color=c=black:size=720x576" -frames:v 1 \
	-vf "drawtext=fontfile=$font:text='A subtitle of two lines, as films have':fontsize=32:fontcolor=white:x=(w-tw)/2:y=440,\
drawtext=fontfile=$font:text='and its second line below it':fontsize=32:fontcolor=white:x=(w-tw)/2:y=480,\
lutrgb=r='if(gt(val,127),255,0)':g='if(gt(val,127),255,0)':b='if(gt(val,127),255,0)',colorkey=black:0.01:0,format=rgba" \
	"$work/sub.png"
{
	echo '<subpictures format="PAL"><stream>'
	t=0
	while [ $t -lt $((seconds - 4)) ]; do
		printf '<spu start="%d" end="%d.5" image="%s"/>\n' "$t" $((t + 3)) "$work/sub.png"
		t=$((t + 4))
	done
	echo '</stream></subpictures>'
} >"$work/sub.xml"
spumux -P "$work/sub.xml" <"$work/film.mpg" >"$work/film_sub.mpg" 2>"$work/spumux.log" || { cat "$work/spumux.log"; exit 1; }
cat >"$work/film.xml" <<XML
<dvdauthor>
 <vmgm/>
 <titleset>
  <titles>
   <video format="pal" aspect="16:9" widescreen="nopanscan"/>
   <audio lang="en"/>
   <audio lang="de"/>
   <subpicture lang="en"/>
   <pgc><vob file="$work/film_sub.mpg" chapters="0,0:30,1:00,1:30"/></pgc>
  </titles>
 </titleset>
</dvdauthor>
XML
dvdauthor -o "$work/dvd" -x "$work/film.xml" 2>"$work/dvdauthor.log" || { cat "$work/dvdauthor.log"; exit 1; }
mkdir -p "$DEST"
cp -a "$work/dvd/VIDEO_TS" "$DEST/"
