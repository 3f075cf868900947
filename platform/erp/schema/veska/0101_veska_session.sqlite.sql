-- The session parameters move to a table of each session (0102): the shared one goes.
DROP TABLE IF EXISTS main."VESKA.VESKA_SESSION";
