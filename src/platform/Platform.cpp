// The Linux layer of the program; each facility has its own file in this folder.
