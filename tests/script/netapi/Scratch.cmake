# cmake -DSCRATCH=<folder> -P Scratch.cmake: an empty scratch folder with the sub-folders the
# Lua files write into (scripts have no call that makes one).
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/census ${SCRATCH}/http/sub\ dir ${SCRATCH}/patch/list ${SCRATCH}/threads)
