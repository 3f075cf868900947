-- The server's dictionary of index columns (ALL_IND_COLUMNS): each column of each index, by the
-- owner and name of the index and of its table, with its position in the index. Read from the
-- engine's own catalogue, so that it says what the file really holds.
CREATE VIEW ALL_IND_COLUMNS AS
SELECT substr(m.name, 1, instr(m.name, '.') - 1) AS INDEX_OWNER,
       substr(m.name, instr(m.name, '.') + 1) AS INDEX_NAME,
       substr(m.tbl_name, 1, instr(m.tbl_name, '.') - 1) AS TABLE_OWNER,
       substr(m.tbl_name, instr(m.tbl_name, '.') + 1) AS TABLE_NAME,
       UPPER(i.name) AS COLUMN_NAME,
       i.seqno + 1 AS COLUMN_POSITION
  FROM sqlite_schema m, pragma_index_info(m.name) i
 WHERE m.type = 'index';
