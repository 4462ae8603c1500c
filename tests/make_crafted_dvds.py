#!/usr/bin/env python3
"""Makes the crafted DVD folders the player must refuse rather than let
libdvdnav abort on, from a small real DVD folder and dvdauthor's output:

  no-title-sets     the menu file declares no title sets (so a check of the
                    declared ones walks none) and title set 1's program map
                    names no cell
  title-set-beyond  title 1 lies in title set 2, beyond the one declared,
                    and title set 2 (a copy of 1) names no cell
  jump-to-title     a title's pre-command is a jump to a title, which only
                    the disc's own menus may hold
  button-jump       the menu disc beside SOURCE (menu_dvd), whose main
                    menu's "Play" button (the one selected first) jumps to a
                    title within a title set, which the disc's own menu has
                    none of; the command sits in the menu's navigation
                    packet in VIDEO_TS.VOB, not in an IFO file
  button-auto-jump  the same menu disc whose "Notice" button (below Play)
                    acts when selected and jumps within a title set: DOWN
                    alone would make libdvdnav run it

usage: make_crafted_dvds.py SOURCE_DVD_FOLDER TARGET_FOLDER
"""
import os
import shutil
import struct
import subprocess
import sys


def patch(video_ts, name, change):
    # The backup copy too: libdvdread falls back to it.
    for ext in ('IFO', 'BUP'):
        path = os.path.join(video_ts, name + '.' + ext)
        data = bytearray(open(path, 'rb').read())
        change(data)
        open(path, 'wb').write(data)


def first_cell_zero(data):
    # The first program's entry cell of the title's chain (as in the
    # dvdauthor output of a one-title folder).
    data[4364] = 0


def crafted(source, target, kind):
    folder = os.path.join(target, kind)
    shutil.rmtree(folder, ignore_errors=True)
    video_ts = os.path.join(folder, 'VIDEO_TS')
    if kind == 'jump-to-title':
        xml = os.path.join(target, kind + '.xml')
        with open(xml, 'w') as f:
            f.write('<dvdauthor dest="%s"><vmgm/><titleset><titles><pgc>'
                    '<pre>jump title 1;</pre><vob file="%s"/></pgc></titles>'
                    '</titleset></dvdauthor>\n'
                    % (folder, os.path.join(source, 'VIDEO_TS', 'VTS_01_1.VOB')))
        subprocess.run(['dvdauthor', '-x', xml], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, VIDEO_FORMAT='PAL'))
        jump_vts_tt, jump_tt = bytes([0x30, 0x03, 0, 0, 0, 1, 0, 0]), 0x02

        def to_jump_tt(data):
            at = data.find(jump_vts_tt)
            assert at >= 0, 'dvdauthor wrote no jump within the title set'
            data[at + 1] = jump_tt
        patch(video_ts, 'VTS_01_0', to_jump_tt)
        return
    if kind in ('button-jump', 'button-auto-jump'):
        shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(source)), 'menu_dvd'), folder)
        vob = os.path.join(video_ts, 'VIDEO_TS.VOB')
        data = bytearray(open(vob, 'rb').read())
        title = 2 if kind == 'button-jump' else 1
        jump_tt = bytes([0x30, 0x02, 0, 0, 0, title, 0, 0])
        at = data.find(jump_tt)
        assert at >= 0, 'the menu has no button jumping to title %d' % title
        data[at + 1] = 0x03  # JumpVTS_TT
        if kind == 'button-auto-jump':
            # The button's entry (18 bytes) ends with its command; its
            # fourth byte starts with the 2-bit auto-action mode.
            data[at - 10 + 3] = (data[at - 10 + 3] & 0x3F) | 0x40
        open(vob, 'wb').write(data)
        return
    shutil.copytree(source, folder)
    if kind == 'no-title-sets':
        patch(video_ts, 'VIDEO_TS', lambda d: d.__setitem__(slice(0x3E, 0x40), b'\0\0'))
        patch(video_ts, 'VTS_01_0', first_cell_zero)
    elif kind == 'title-set-beyond':
        def title_in_set_2(data):
            sector = struct.unpack('>I', data[0xC4:0xC8])[0]
            data[sector * 2048 + 8 + 6] = 2
        patch(video_ts, 'VIDEO_TS', title_in_set_2)
        for name in ('VTS_01_0.IFO', 'VTS_01_0.BUP', 'VTS_01_1.VOB'):
            shutil.copy(os.path.join(video_ts, name), os.path.join(video_ts, name.replace('_01_', '_02_')))
        patch(video_ts, 'VTS_02_0', first_cell_zero)


def main():
    source, target = sys.argv[1], sys.argv[2]
    os.makedirs(target, exist_ok=True)
    for kind in ('no-title-sets', 'title-set-beyond', 'jump-to-title', 'button-jump', 'button-auto-jump'):
        crafted(source, target, kind)


main()
