-- The entry script fails.
error("entry_fails: the entry script broke")
