#pragma once

// The records of the information-file model. Fields marked "as stored" keep
// the big-endian bytes of the file; the others are converted to host order.

// Playback time: hours, minutes, seconds in BCD, then the frame byte (bits 7-6
// rate: 01 25 fps, 11 30 fps; bits 5-4 and 3-0 frame tens and units in BCD).
struct _PGC_PB_TM {
    unsigned char hour;
    unsigned char minute;
    unsigned char second;
    unsigned char frame_u;
};

// One title search pointer of TT_SRPT, in host order.
struct _ATT_SRP {
    unsigned char pb_ty;
    unsigned char nr_of_angles;
    unsigned short nr_of_ptts;
    unsigned short parental_id;
    unsigned char title_set_nr;
    unsigned char vts_ttn;
    unsigned int title_set_sector;
};

// One cell playback record: bytes 0 to 7 as stored, the sectors in host order.
struct _C_PBI {
    unsigned char block;          // bits 7-6 block mode, bits 5-4 block type
    unsigned char flags;
    unsigned char still_time;     // seconds, 255 infinite
    unsigned char cell_cmd_nr;
    _PGC_PB_TM playback_time;
    unsigned int first_sector;
    unsigned int first_ilvu_end_sector;
    unsigned int last_vobu_start_sector;
    unsigned int last_sector;
};

inline int CellBlockMode(const _C_PBI& cell) { return (cell.block >> 6) & 3; }
inline int CellBlockType(const _C_PBI& cell) { return (cell.block >> 4) & 3; }

// One cell position record, as stored.
struct _C_POSIT {
    unsigned char vob_id[2];      // big-endian
    unsigned char reserved;
    unsigned char cell_id;
};

inline int CellVobId(const _C_POSIT& position) { return (position.vob_id[0] << 8) | position.vob_id[1]; }

// One cell handed to the remuxer.
struct _CellIdentifier {
    int vob;
    int cell;
    bool chapterStart;
};
