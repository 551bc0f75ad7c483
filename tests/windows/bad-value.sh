echo TODO; exit 0
